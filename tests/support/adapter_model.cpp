#include "support/adapter_model.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kivo::test {

AdapterModel::Step AdapterModel::step(qint64 queued, qint64 arrived) {
    _held += std::max<qint64>(arrived, 0);
    if (!_throttled && queued >= LINE_BUFFER_BYTES - THROTTLE_ROOM_BYTES) {
        _throttled = true;
        ++_throttles;
    } else if (_throttled && queued <= UNTHROTTLE_AT_BYTES) {
        _throttled = false;
    }
    Step step;
    if (_throttled) {
        step.dropped = std::max<qint64>(0, _held - FIFO_BYTES);
        _held -= step.dropped;
        _dropped += step.dropped;
    } else {
        step.deliver = _held;
        _held = 0;
    }
    return step;
}

namespace {

double now_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleep_until(double when) {
    timespec ts{time_t(when), long((when - double(time_t(when))) * 1e9)};
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

} // namespace

AdapterFeedResult feed_through_adapter(int master_fd, int slave_fd,
                                       const std::function<QByteArray(qint64, qint64)>& bytes_at,
                                       double bytes_per_second, double seconds, qint64 max_bytes,
                                       const std::atomic<bool>* stop,
                                       const std::function<void(qint64)>& on_write) {
    // A real adapter is hardware and never waits for a processor. The
    // emulation's own thread does, for a scheduler tick (4 ms) when the
    // program under test keeps both cores busy, and then hands over 4 ms of
    // data at once, which fills the line in one go as no adapter would. Where
    // it may (as root), it runs at real-time priority; it sleeps most of
    // each millisecond, so nothing else starves.
    const sched_param realtime{10};
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &realtime);
    AdapterModel model;
    AdapterFeedResult result;
    // The chip's FIFO: bytes of the stream still to be handed over; a drop
    // cuts its newest end, so the stream offsets of what is kept stay known.
    QByteArray fifo;
    qint64 written_end = 0; // stream offset after the last byte written
    const double start = now_seconds();
    double next = start;
    for (;;) {
        const double now = now_seconds();
        result.late_max_ms = std::max(result.late_max_ms, (now - next) * 1e3);
        const bool ending =
            now - start >= seconds || (max_bytes > 0 && result.sent >= max_bytes) || (stop && stop->load());
        qint64 due = ending ? 0 : qint64((now - start) * bytes_per_second) - result.sent;
        if (max_bytes > 0)
            due = std::min(due, max_bytes - result.sent);
        due = std::max<qint64>(due, 0);
        if (due > 0)
            fifo += bytes_at(result.sent, due);
        result.sent += due;
        if (ending && fifo.isEmpty())
            break;
        int queued = 0;
        if (::ioctl(slave_fd, FIONREAD, &queued) != 0)
            queued = 0;
        const AdapterModel::Step step = model.step(queued, due);
        if (step.dropped > 0)
            fifo.chop(step.dropped);
        if (step.deliver > 0) {
            const ssize_t n = ::write(master_fd, fifo.constData(), size_t(fifo.size()));
            const qint64 taken = n > 0 ? qint64(n) : 0;
            model.undelivered(fifo.size() - taken);
            fifo.remove(0, taken);
            result.delivered += taken;
            written_end += taken;
            if (taken > 0 && on_write)
                on_write(written_end);
        }
        // A device whose line is gone has nobody to talk to.
        if (ending && (now - start > seconds + 5))
            break;
        next += 0.001;
        sleep_until(std::max(next, now_seconds()));
    }
    result.dropped = model.dropped();
    result.throttles = model.throttles();
    return result;
}

} // namespace kivo::test
