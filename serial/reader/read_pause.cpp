#include "serial/reader/read_pause.h"

#include <algorithm>

namespace kivo {

namespace {

// The fastest line any adapter runs: 12 Mbaud.
constexpr qint64 FASTEST_BAUD = 12'000'000;

} // namespace

int line_frame_bits(int data_bits, Parity parity, StopBits stop_bits) {
    return 1 + data_bits + (parity == Parity::None ? 0 : 1) + (stop_bits == StopBits::Two ? 2 : 1);
}

qint64 reader_pause_us(qint64 baud, int frame_bits, qint64 last_read_bytes, qint64 read_span_us,
                       bool held_back_lately) {
    if (last_read_bytes >= READER_LINE_FULL_BYTES)
        return 0;
    const qint64 rate = baud >= 1 ? baud : FASTEST_BAUD;
    const qint64 bits = std::max(frame_bits, SHORTEST_FRAME_BITS);
    // The time the budget lasts at the line's rate.
    const qint64 line_pause = READER_PAUSE_BUDGET_BYTES * bits * 1'000'000 / rate;
    const bool span_known = read_span_us > 0 && last_read_bytes > 0;
    // Twice the rate, so that an adapter at its rate whose read came a little
    // early or late keeps the quarter budget and the short pause after a large read.
    if (span_known && last_read_bytes * bits * 1'000'000 > 2 * rate * read_span_us) {
        // Faster than its baud rate: none while it holds back, else the
        // larger budget, at the rate it has shown.
        if (held_back_lately)
            return 0;
        const qint64 pause = READER_FASTER_LINE_BUDGET_BYTES * read_span_us / last_read_bytes;
        return std::clamp<qint64>(std::min(pause, line_pause), 0, READER_PAUSE_MAX_US);
    }
    if (last_read_bytes >= READER_PAUSE_BUDGET_BYTES)
        return READER_FAST_LINE_PAUSE_US;
    qint64 pause = line_pause;
    // The time the budget lasts at the rate the line has shown, when that is faster.
    if (span_known)
        pause = std::min(pause, READER_PAUSE_BUDGET_BYTES * read_span_us / last_read_bytes);
    return std::clamp<qint64>(pause, 0, READER_PAUSE_MAX_US);
}

} // namespace kivo
