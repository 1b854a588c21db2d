#include "serial/send_wait.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <limits>

namespace kivo {

namespace {

// Pause between two looks at the output queue: short against any send's time
// on the wire, long enough not to keep a core busy.
constexpr qint64 QUEUE_POLL_MS = 2;

} // namespace

qint64 send_wait_limit_ms(qint64 bytes, qint32 baud) {
    const qint64 rate = std::max<qint64>(baud, 1);
    const qint64 count = std::max<qint64>(bytes, 0);
    // Far beyond any count a port takes at once, and far from overflow.
    const qint64 max_bits = std::numeric_limits<qint64>::max() / 2000 / SEND_WAIT_BITS_PER_BYTE;
    const qint64 bits = std::min(count, max_bits) * SEND_WAIT_BITS_PER_BYTE;
    // Rounded up, so a wait is never cut short by the division.
    return (bits * 1000 + rate - 1) / rate + SEND_WAIT_MARGIN_MS;
}

QueueWait wait_for_empty_queue(const std::function<std::optional<qint64>()>& queued, qint64 timeout_ms) {
    const QDeadlineTimer deadline(std::max<qint64>(timeout_ms, 0));
    for (;;) {
        const std::optional<qint64> left = queued();
        if (!left)
            return QueueWait::Failed;
        if (*left <= 0)
            return QueueWait::Empty;
        if (deadline.hasExpired())
            return QueueWait::TimedOut;
        QThread::msleep(std::clamp<qint64>(deadline.remainingTime(), 0, QUEUE_POLL_MS));
    }
}

} // namespace kivo
