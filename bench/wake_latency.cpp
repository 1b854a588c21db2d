// How late a real-time thread wakes on this machine: the bound under which
// no port reader can keep a fast adapter lossless. A 12-Mbaud line fills the
// system's 4,096-byte buffer in 3.4 ms; a machine that wakes a real-time
// thread later than that at times loses data at that rate whatever the
// program does. Run it beside the adapter rows (as root, or with an rtprio
// limit, for the real-time priority the port's reader gets).
//
//   build/bench/wake_latency [seconds]
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const sched_param realtime{1};
    if (sched_setscheduler(0, SCHED_FIFO, &realtime) != 0)
        std::printf("no real-time priority here: measuring at normal priority\n");
    const timespec pause{0, 100'000};
    const double end = now_seconds() + seconds;
    double worst_ms = 0;
    long wakes = 0;
    long over_1ms = 0;
    long over_3ms = 0;
    while (now_seconds() < end) {
        const double before = now_seconds();
        nanosleep(&pause, nullptr);
        const double late_ms = (now_seconds() - before) * 1e3 - 0.1;
        ++wakes;
        worst_ms = late_ms > worst_ms ? late_ms : worst_ms;
        over_1ms += late_ms > 1;
        if (late_ms > 3) {
            ++over_3ms;
            // CLOCK_MONOTONIC, to compare with other tools' times.
            std::printf("%.4f s: %.2f ms late\n", before, late_ms);
            std::fflush(stdout);
        }
    }
    std::printf("%ld wake-ups, at most %.2f ms late, %ld over 1 ms, %ld over 3 ms\n", wakes, worst_ms,
                over_1ms, over_3ms);
    return 0;
}
