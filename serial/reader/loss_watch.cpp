/*
 * Successive counts are subtracted, growth adds up in _burst, and the first look without growth
 * turns that sum into text and empties it.
 */
#include "serial/reader/loss_watch.h"

#include <algorithm>
#include <utility>

namespace kivo {

QString loss_warning_line(const ReceiveLoss& lost) {
    // A burst with both kinds of loss names only the bytes.
    if (lost.bytes > 0)
        return QStringLiteral("[Warning] Received data lost: the port reported %1 bytes lost (overrun)")
            .arg(lost.bytes);
    return QStringLiteral("[Warning] Received data lost: the port reported an overrun");
}

void LossWatch::reset() {
    _last.reset();
    _burst = {};
}

std::optional<QString> LossWatch::look(const std::optional<ReceiveLoss>& count) {
    // A missing count leaves base and burst untouched, so a burst carries on across the gap.
    if (!count)
        return std::nullopt;
    const std::optional<ReceiveLoss> last = std::exchange(_last, count);
    if (!last)
        return std::nullopt;
    // A count that went down was reset by the driver: it is the new base.
    const qint64 bytes = std::max<qint64>(0, count->bytes - last->bytes);
    const qint64 uncounted = std::max<qint64>(0, count->uncounted - last->uncounted);
    if (bytes > 0 || uncounted > 0) {
        // Counts of 10, 15, 18, 18 add 5 and 3 here; the fourth look then reports 8 bytes.
        _burst.bytes += bytes;
        _burst.uncounted += uncounted;
        return std::nullopt;
    }
    if (_burst == ReceiveLoss{})
        return std::nullopt;
    return loss_warning_line(std::exchange(_burst, ReceiveLoss{}));
}

std::optional<QString> LossWatch::finish() {
    // Copied first, because reset() clears it.
    const ReceiveLoss burst = _burst;
    reset();
    if (burst == ReceiveLoss{})
        return std::nullopt;
    return loss_warning_line(burst);
}

} // namespace kivo
