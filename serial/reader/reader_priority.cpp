#include "serial/reader/reader_priority.h"

#include "serial/reader/read_pause.h"

#include <QtGlobal>

#include <algorithm>

#ifndef Q_OS_WIN
#include <pthread.h>
#include <sched.h>
#endif

namespace kivo {

namespace {

// The fastest line any adapter runs: 12 Mbaud.
constexpr qint64 FASTEST_BAUD = 12'000'000;

} // namespace

bool ReaderPriority::count_read(qint64 bytes, qint64 now_us, qint64 baud, int frame_bits) {
    // The bytes of a read came in before it: the first read only starts the window.
    if (_window_start_us < 0) {
        _window_start_us = now_us;
        return false;
    }
    _window_bytes += std::max<qint64>(bytes, 0);
    const qint64 span_us = now_us - _window_start_us;
    if (span_us < READER_RATE_WINDOW_US)
        return false;
    const qint64 rate = baud >= 1 ? baud : FASTEST_BAUD;
    const qint64 bits = std::max(frame_bits, SHORTEST_FRAME_BITS);
    const bool outruns = _window_bytes * bits * 1'000'000 > READER_OUTRUN_FACTOR * rate * span_us;
    _window_start_us = now_us;
    _window_bytes = 0;
    const bool realtime = !outruns;
    if (realtime == _realtime)
        return false;
    _realtime = realtime;
    return true;
}

#ifndef Q_OS_WIN
bool set_reader_realtime(bool realtime) {
    // The lowest real-time priority: above every normal thread, below anything
    // that asked for real time on purpose.
    const sched_param param{realtime ? 1 : 0};
    return ::pthread_setschedparam(::pthread_self(), realtime ? SCHED_FIFO : SCHED_OTHER, &param) == 0;
}
#endif

} // namespace kivo
