#include "serial/read_pause.h"

#include <algorithm>

namespace kivo {

namespace {

// The fastest line any adapter runs: 12 Mbaud.
constexpr qint64 FASTEST_BAUD = 12'000'000;

} // namespace

qint64 reader_pause_us(qint64 baud, qint64 last_read_bytes) {
    if (last_read_bytes >= READER_PAUSE_BUDGET_BYTES)
        return READER_FAST_LINE_PAUSE_US;
    const qint64 rate = baud >= 1 ? baud : FASTEST_BAUD;
    // Bytes per second at the shortest frame, and the time the budget lasts.
    const qint64 pause = READER_PAUSE_BUDGET_BYTES * SHORTEST_FRAME_BITS * 1'000'000 / rate;
    return std::clamp<qint64>(pause, 0, READER_PAUSE_MAX_US);
}

} // namespace kivo
