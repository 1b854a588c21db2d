#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace kivo {

// How long a send may wait for its bytes to leave the port, after the write has
// handed them to the driver. The bytes need their time on the wire at the baud
// rate in force, counted at the longest frame a line can have; the margin is for
// what a line adds on top (see the constants).
inline constexpr qint64 SEND_WAIT_BITS_PER_BYTE = 12; // start, 8 data, parity, 2 stop
// USB adapters pass data on in USB frames and hold it for their latency timer
// (16 ms by default on FTDI chips); a busy machine adds its own scheduling
// delays. Half a second covers both many times over, so only a line that has
// stopped taking data runs into the limit.
inline constexpr qint64 SEND_WAIT_MARGIN_MS = 500;

// The longest wait, in milliseconds, for `bytes` to leave a port running at
// `baud`. A rate below 1 is taken as 1, so the answer errs on the long side.
qint64 send_wait_limit_ms(qint64 bytes, qint32 baud);

// How a wait for an output queue to empty ended.
enum class QueueWait { Empty, TimedOut, Failed };

// Asks `queued` how many bytes are still waiting to go out, again and again
// with short pauses, until it answers 0 (Empty), fails (Failed, an empty
// answer) or timeout_ms has passed (TimedOut). Blocks the calling thread.
QueueWait wait_for_empty_queue(const std::function<std::optional<qint64>()>& queued, qint64 timeout_ms);

} // namespace kivo
