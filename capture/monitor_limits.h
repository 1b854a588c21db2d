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

// The text layout gives a document without pages a single page 8,388,607 px
// tall (INT_MAX / 256). A paragraph of several lines laid out across the
// foot of that page waits for a page break that never comes: the append
// never returns. That is the freeze after about a million lines (the monitor
// keeps the lines of one received piece in one paragraph). Paragraphs of a
// single line get past it, up to a second cliff at about 21.5 million px.
inline constexpr double TOOLKIT_PAGE_HEIGHT_PX = 8388607;
// The monitor uses at most a quarter of that page: a piece with taller lines
// than the font's (a fallback font for emoji or CJK) or the largest append
// still ends far from the foot.
inline constexpr double MONITOR_PAGE_SHARE = 0.25;
// And at most 8 Mi characters (about 100,000 lines of 80 characters): what
// the document holds costs about 3 bytes of memory per character, and a drop
// relays the rest out, which stays a few tens of milliseconds at this size.
inline constexpr qint64 MONITOR_MAX_CHARS = 8 * 1024 * 1024;
// A drop takes away a tenth of the limit at once, so drops are rare.
inline constexpr double MONITOR_DROP_SHARE = 0.10;
// Past this share of a limit the monitor drops its oldest lines ahead of
// time, in an event-loop pass of its own, rather than inside the append that
// would reach the limit: a drop lays the rest of the document out again (up
// to about 50 ms at the limits, measured), and an append of a full read slice
// costs about as much, so neither holds the window for 100 ms.
inline constexpr double MONITOR_EARLY_DROP_SHARE = 0.95;

// The limits for a monitor whose font gives lines line_height_px tall on a
// screen with the given device pixel ratio. The ratio only makes the count
// of lines smaller on a finer screen; layout itself counts logical pixels.
MonitorLimits monitor_limits_for(double line_height_px, double device_pixel_ratio);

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
