#pragma once

#include <QtGlobal>

namespace kivo {

// How long a port's reader may leave the line alone after it has read, so
// that a busy line wakes it a bounded number of times a second.
//
// USB serial adapters without flow control lose data once the system's
// receive buffer (4,096 bytes on Linux) is nearly full: the driver stops
// fetching from the chip, whose own small FIFO then overflows. So what a line
// can bring during one pause must stay far below that: READER_PAUSE_BUDGET_BYTES
// is a quarter of it. At 921,600 baud that is a pause of 7.8 ms (at most 128
// wake-ups a second, however the device splits its writes); at 12 Mbaud
// 0.6 ms.
inline constexpr qint64 READER_PAUSE_BUDGET_BYTES = 1024;
// The shortest frame a line can carry: start bit, 5 data bits, stop bit. The
// budget is counted at that frame, so it holds for every line format.
inline constexpr int SHORTEST_FRAME_BITS = 7;
// The pause after a read that found a line faster than its baud rate: short
// enough to drain a pseudo-terminal or a USB device at tens of MB/s, long
// enough that the reader never keeps a core busy by itself.
inline constexpr qint64 READER_FAST_LINE_PAUSE_US = 100;
// A slow line is still looked at this often, so received data never waits
// long before the window's next read takes it.
inline constexpr qint64 READER_PAUSE_MAX_US = 20'000;

// The pause in microseconds after a read that took `last_read_bytes` from a
// line running at `baud` (a rate below 1 is taken as the fastest line, so the
// answer errs on the short side). A read that found the budget or more shows
// a line faster than its baud rate (a pseudo-terminal, a USB device that
// ignores the rate and holds back when nobody reads): it gets only the
// short READER_FAST_LINE_PAUSE_US, so that such a line is drained as fast as
// it sends.
qint64 reader_pause_us(qint64 baud, qint64 last_read_bytes);

} // namespace kivo
