// How late a real-time thread wakes on this machine: the bound under which
// no port reader can keep a fast adapter lossless. A 12-Mbaud line fills the
// system's 4,096-byte buffer in 3.4 ms; a machine that wakes a real-time
// thread later than that at times loses data at that rate whatever the
// program does. Run it beside the adapter rows (as root, or with an rtprio
// limit, for the real-time priority the port's reader gets).
//
//   build/bench/wake_latency [seconds]            one thread, 0.1 ms sleeps
//   build/bench/wake_latency [seconds] --per-cpu  a thread held to each processor
//
// With --per-cpu a thread on each processor the process may use sleeps to
// each next millisecond at a real-time priority above the port's reader, so
// that nothing in the guest but the kernel itself can keep it waiting: a
// late wake-up there means that processor did not run anything, the reader
// included. The benchmark runs it beside each adapter row; the last line
// gives the worst lateness on any processor ("worst N ms").
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Above the port's reader (1), below the adapter model (10).
constexpr int PROBE_PRIORITY = 2;
constexpr long PERIOD_NS = 1'000'000;

std::atomic<bool> stopping{false};

double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void add_ns(timespec& ts, long ns) {
    ts.tv_nsec += ns;
    while (ts.tv_nsec >= 1'000'000'000) {
        ts.tv_nsec -= 1'000'000'000;
        ++ts.tv_sec;
    }
}

// Sleeps to each next millisecond on `cpu` until `end`; the worst lateness in ms.
double probe_cpu(int cpu, double end) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    const sched_param realtime{PROBE_PRIORITY};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    double worst_ms = 0;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stopping.load() && now_seconds() < end) {
        add_ns(next, PERIOD_NS);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec woke{};
        clock_gettime(CLOCK_MONOTONIC, &woke);
        const double late_ms =
            double(woke.tv_sec - next.tv_sec) * 1e3 + double(woke.tv_nsec - next.tv_nsec) / 1e6;
        worst_ms = std::max(worst_ms, late_ms);
        // Woken late, the next period starts now: one stall counts once.
        if (late_ms > 1)
            next = woke;
    }
    return worst_ms;
}

int per_cpu(double seconds) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::signal(SIGTERM, [](int) { stopping.store(true); });
    std::signal(SIGINT, [](int) { stopping.store(true); });
    const double end = now_seconds() + seconds;
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    std::vector<double> worst(cpus.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cpus.size(); ++i)
        threads.emplace_back([&, i] { worst[i] = probe_cpu(cpus[i], end); });
    for (std::thread& thread : threads)
        thread.join();
    double worst_ms = 0;
    for (size_t i = 0; i < cpus.size(); ++i) {
        std::printf("processor %d: at most %.2f ms late\n", cpus[i], worst[i]);
        worst_ms = std::max(worst_ms, worst[i]);
    }
    std::printf("worst %.2f ms\n", worst_ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    if (argc > 2 && std::strcmp(argv[2], "--per-cpu") == 0)
        return per_cpu(seconds);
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
