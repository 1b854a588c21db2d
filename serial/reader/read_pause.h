#pragma once

#include "serial/serial_port.h"

#include <QtGlobal>

namespace kivo {

// How long a port's reader may leave the line alone after it has read, so
// that a busy line wakes it a bounded number of times a second.
//
// USB serial adapters without flow control lose data once the system's
// receive buffer (4,096 bytes on Linux) is nearly full: the driver stops
// fetching from the chip, whose own small FIFO then overflows. So what a line
// can bring during one pause must stay far below that: READER_PAUSE_BUDGET_BYTES
// is a quarter of it, counted at the line's own frame (10 bits a byte for
// 8N1). At 921,600 baud 8N1 that is a pause of 11 ms (at most 90 wake-ups a
// second, however the device splits its writes); at 12 Mbaud 0.85 ms. Half
// the buffer lost data at 3 and 12 Mbaud on a busy 2-core machine, where the
// system's own hand-over of received data can wait a few milliseconds
// (measured with the benchmark's adapter rows).
inline constexpr qint64 SYSTEM_LINE_BUFFER_BYTES = 4096;
// What the system keeps free in that buffer: with less room it holds the line back.
inline constexpr qint64 SYSTEM_LINE_THROTTLE_ROOM_BYTES = 128;
inline constexpr qint64 READER_PAUSE_BUDGET_BYTES = SYSTEM_LINE_BUFFER_BYTES / 4;
// The shortest frame a line can carry: start bit, 5 data bits, stop bit. A
// frame given as shorter is taken as this.
inline constexpr int SHORTEST_FRAME_BITS = 7;
// The pause after a read that found a line faster than its baud rate: short
// enough to drain a pseudo-terminal or a USB device at tens of MB/s, long
// enough that the reader never keeps a core busy by itself.
inline constexpr qint64 READER_FAST_LINE_PAUSE_US = 100;
// A read this large found the system's buffer at the point where it holds
// the line back (its size less the room it keeps free): more is waiting
// already, so the reader reads again at once. Even a short pause there can
// last a millisecond where the processor has gone idle, and then caps a
// pseudo-terminal at about 4 KB a millisecond.
inline constexpr qint64 READER_LINE_FULL_BYTES = SYSTEM_LINE_BUFFER_BYTES - SYSTEM_LINE_THROTTLE_ROOM_BYTES;
// A line that brings bytes faster than its baud rate allows is no UART at
// that rate but a pseudo-terminal or a USB device that ignores the rate, and
// such a line holds back rather than loses what is not read. The pause after
// its reads lets it bring half the system's buffer at the rate it shows, so
// it is not held back either, with half as many wake-ups as the budget's
// quarter: at 92,160 B/s on a 115,200-baud pseudo-terminal, 50 a second
// rather than 100, which cost the reader thread 1 % of a core in this virtual
// machine (per-thread CPU from /proc, 30 s).
inline constexpr qint64 READER_FASTER_LINE_BUDGET_BYTES = SYSTEM_LINE_BUFFER_BYTES / 2;
// A slow line is still looked at this often, so received data never waits
// long before the window's next read takes it.
inline constexpr qint64 READER_PAUSE_MAX_US = 20'000;
// How long after a read that found the line full (READER_LINE_FULL_BYTES) a
// line faster than its baud rate counts as held back: as long as the longest
// pause, so that a read between two of a relay's bursts, which can show a
// slow rate, still counts.
inline constexpr qint64 READER_HELD_BACK_US = READER_PAUSE_MAX_US;

// The bits one byte takes on the wire in this line format: start bit, data
// bits, parity bit, stop bits (one and a half counted as one, the short side).
int line_frame_bits(int data_bits, Parity parity, StopBits stop_bits);

// The pause in microseconds after a read that took `last_read_bytes` from a
// line running at `baud` with `frame_bits` a byte (a rate below 1 is taken as
// the fastest line, so the answer errs on the short side). A read that found the budget or more shows
// a line faster than its baud rate (a pseudo-terminal, a USB device that
// ignores the rate and holds back when nobody reads): it gets only the
// short READER_FAST_LINE_PAUSE_US, so that such a line is drained as fast as
// it sends, and one that found READER_LINE_FULL_BYTES none: the reader then
// waits only in poll() for the next bytes, so it never spins.
//
// `read_span_us`, when known (above 0), is how long the line had to bring
// those bytes: the time since the reader's previous read. The pause is then
// also no longer than the budget lasts at the rate that shows. A single small
// read says nothing of the line's rate: on a pseudo-terminal read flat out,
// a read right after a full one often finds a few hundred bytes (the system
// had not yet moved more into the line), and the 20 ms slow-line pause that
// followed at 115,200 baud stalled the line for a third of the time (strace
// of the reader thread, a select() writer through socat at 4.4 MB/s).
// A line that shows itself more than twice as fast as its baud rate gets
// READER_FASTER_LINE_BUDGET_BYTES at that rate instead, and never more than
// its baud rate's own pause.
//
// Such a line that has `held_back_lately` (a read found it full within
// READER_HELD_BACK_US) gets no pause at all: the reader waits only in poll()
// for its next bytes. Flat out, a writer and the relays between it and the
// line (socat, a pseudo-terminal's kernel worker) refill it in bursts, and
// any timed pause lets it fill within tens of microseconds and hold back the
// whole chain, which starts again only after the pause and a wake-up of each
// process in it. Measured flat out from a select() writer through socat on
// X11: 32-34 MB/s with the pauses, 67 MB/s without them (dd 78 MB/s).
qint64 reader_pause_us(qint64 baud, int frame_bits, qint64 last_read_bytes, qint64 read_span_us = 0,
                       bool held_back_lately = false);

} // namespace kivo
