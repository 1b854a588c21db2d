#pragma once

#include <QtGlobal>

namespace kivo {

// Whether the port's reader thread should run at real-time priority.
//
// A line at its baud rate (a UART, a USB serial adapter) loses what arrives
// once the system's 4,096-byte buffer is nearly full, so its reader must not
// wait behind the desktop's threads: it runs at real time where the user may.
// A line that brings bytes far faster than its baud rate allows is no such
// line but a pseudo-terminal or a USB device that ignores the rate, and it
// holds back rather than loses what is not read. There real time only costs:
// woken at each of the kernel worker's hand-overs, the reader preempted the
// worker that fills the line. A pseudo-terminal read flat out from a writer
// in another process took 20.3 and 20.8 MB/s with a real-time reader and
// 22.2 and 23.5 MB/s without, whose own thread also cost 12-13 % of a core
// rather than 18 % (alternating, X11, the benchmark's user-side rows).
//
// The rate is judged over READER_RATE_WINDOW_US, long enough that an
// adapter's bursts (a USB latency timer hands over up to 16 ms of data at
// once) average out to its baud rate, and a line must outrun that rate
// READER_OUTRUN_FACTOR times over to count as fast. A window at or below it
// (a quiet line too) brings real time back.
inline constexpr qint64 READER_RATE_WINDOW_US = 250'000;
inline constexpr int READER_OUTRUN_FACTOR = 4;

class ReaderPriority {
public:
    // Counts a read of `bytes` that ended at `now_us` on a line at `baud` with
    // `frame_bits` a byte (a rate below 1 is taken as the fastest line). True
    // when the priority the reader should have has changed.
    bool count_read(qint64 bytes, qint64 now_us, qint64 baud, int frame_bits);
    bool realtime() const { return _realtime; }

private:
    qint64 _window_start_us = -1;
    qint64 _window_bytes = 0;
    bool _realtime = true;
};

// Unix only, as the reader thread is: gives the calling thread the lowest real-time priority, or normal priority.
// False where the system refuses (no real-time rights: the thread stays at
// normal priority, which is no loss of data on a pseudo-terminal).
bool set_reader_realtime(bool realtime);

} // namespace kivo
