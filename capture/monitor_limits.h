#pragma once

#include <QtGlobal>

#include <optional>

namespace kivo {

// How much text the monitor keeps before it drops its oldest lines.
struct MonitorLimits {
    double line_height_px = 0;       // height of one monitor line, as the limits count it
    double max_height_px = 0;        // the document's height may not pass this
    qint64 max_chars = 0;            // nor its characters this
    qint64 max_lines_per_insert = 0; // a piece with more lines goes in in parts
};

// The monitor's layout works its height out from its line counts and lays
// out only what is drawn, so the document's size costs nothing and drops
// cost only the removal. What still bounds the monitor:
// - memory: at most 8 Mi characters (about 100,000 lines of 80 characters),
//   at a few bytes a character;
inline constexpr qint64 MONITOR_MAX_CHARS = 8 * 1024 * 1024;
// - the text edit's scroll range, an int of pixels: the document stays under
//   a quarter of it, whatever the font, and whatever the screen (its device
//   pixel ratio plays no part: the layout counts logical pixels);
inline constexpr double MONITOR_MAX_HEIGHT_PX = 512.0 * 1024 * 1024;
// - the paragraphs: a piece of very many lines goes in in parts of at most
//   this many, each a paragraph of its own, so that laying one out whole
//   (for a click or a cursor move in it) stays short.
inline constexpr qint64 MONITOR_MAX_LINES_PER_INSERT = 1024;
// A drop takes away a tenth of the limit at once, so drops are rare.
inline constexpr double MONITOR_DROP_SHARE = 0.10;
// Past this share of a limit the monitor drops its oldest lines ahead of
// time, in an event-loop pass of its own, rather than inside the append that
// would reach the limit, so that an append never also pays for a drop.
inline constexpr double MONITOR_EARLY_DROP_SHARE = 0.95;

// The limits for a monitor whose font gives lines line_height_px tall.
MonitorLimits monitor_limits_for(double line_height_px);

// How much has to go from the top of the document before an append.
struct MonitorDrop {
    double height_px = 0; // at least this much of the document's height
    qint64 chars = 0;     // and at least this many characters
};

// Whether an append of incoming_lines lines and incoming_chars characters to
// a document height_px tall holding chars characters passes the limits, and
// if so how much to drop first: enough that after the append the document
// sits a tenth below them.
std::optional<MonitorDrop> monitor_drop_for(const MonitorLimits& limits, double height_px, qint64 chars,
                                            qint64 incoming_lines, qint64 incoming_chars);

// Whether a document height_px tall holding chars characters is close enough
// to the limits to drop ahead of time, and if so how much: enough that it
// sits a tenth below them.
std::optional<MonitorDrop> monitor_early_drop_for(const MonitorLimits& limits, double height_px,
                                                  qint64 chars);

} // namespace kivo
