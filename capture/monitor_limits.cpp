/*
 * Turns a line height into the monitor's limits and works out how much old text has to go, either
 * to fit an append or ahead of time. Both questions share one calculation on plain numbers, with
 * no state kept between calls.
 */
#include "capture/monitor_limits.h"

#include <algorithm>
#include <cmath>

namespace kivo {

MonitorLimits monitor_limits_for(double line_height_px) {
    // Keeps the division below away from zero when the font reports no height.
    const double line = std::max(line_height_px, 1.0);
    MonitorLimits limits;
    limits.line_height_px = line;
    // Rounded down to whole lines: at 20 px a line, 536870912 becomes 536870900.
    limits.max_height_px = std::floor(MONITOR_MAX_HEIGHT_PX / line) * line;
    limits.max_chars = MONITOR_MAX_CHARS;
    limits.max_lines_per_insert = MONITOR_MAX_LINES_PER_INSERT;
    return limits;
}

namespace {

// The drop that leaves the document a tenth below the limits with the
// incoming text added.
MonitorDrop drop_to_below(const MonitorLimits& limits, double height_px, qint64 chars, double incoming_height,
                          qint64 incoming_chars) {
    const double keep = 1.0 - MONITOR_DROP_SHARE;
    const double keep_height = std::max(0.0, keep * limits.max_height_px - incoming_height);
    // With 8388000 characters held and 1000 coming, 7548747 may stay and 839253 go. Incoming text
    // larger than the share kept makes this zero, so the whole document goes.
    const qint64 keep_chars = std::max<qint64>(0, qint64(keep * double(limits.max_chars)) - incoming_chars);
    return MonitorDrop{std::max(0.0, height_px - keep_height), std::max<qint64>(0, chars - keep_chars)};
}

} // namespace

std::optional<MonitorDrop> monitor_drop_for(const MonitorLimits& limits, double height_px, qint64 chars,
                                            qint64 incoming_lines, qint64 incoming_chars) {
    const double incoming_height = double(incoming_lines) * limits.line_height_px;
    if (height_px + incoming_height <= limits.max_height_px && chars + incoming_chars <= limits.max_chars)
        return std::nullopt;
    return drop_to_below(limits, height_px, chars, incoming_height, incoming_chars);
}

std::optional<MonitorDrop> monitor_early_drop_for(const MonitorLimits& limits, double height_px,
                                                  qint64 chars) {
    // Either measure alone is enough to trigger the drop.
    if (height_px <= MONITOR_EARLY_DROP_SHARE * limits.max_height_px &&
        double(chars) <= MONITOR_EARLY_DROP_SHARE * double(limits.max_chars))
        return std::nullopt;
    return drop_to_below(limits, height_px, chars, 0, 0);
}

} // namespace kivo
