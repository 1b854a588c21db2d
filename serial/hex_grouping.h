#pragma once

#include <QByteArrayView>
#include <QString>

namespace kivo {

// HEX mode shows each burst from the device as one line: the hex text of the
// chunks read since the last idle gap is held back (the held line) and written
// out once the data pauses for longer than the idle gap.

// A pause in the data longer than this many seconds ends the held line.
inline constexpr double HEX_IDLE_GAP = 0.1;
// A held line that reaches this many bytes is written out at once as its own
// line, as after an idle gap, so that a device that never pauses still shows
// its data and the line does not grow without limit. Measured: the monitor
// shapes every visible line afresh at each repaint, so 4 KiB lines of a
// 92,160 B/s stream cost 40 % of a core and 1 KiB lines 23 %; a 1 KiB burst
// still shows as one line.
inline constexpr qsizetype HELD_LINE_MAX_BYTES = 1024;

// Takes one chunk read at time now (monotonic seconds) into the held line
// `held`; `last_time` is when the previous chunk was read. Returns the lines
// completed by it, each followed by LF, oldest first, for the monitor; empty
// if none. Sets last_time to now.
QString hold_hex_chunk(QString& held, double& last_time, QByteArrayView chunk, double now,
                       double idle_gap = HEX_IDLE_GAP);

// The flush timer's part: if the idle gap has passed since last_time, takes the
// held line out and returns it followed by LF; otherwise returns empty text.
QString take_idle_held_line(QString& held, double last_time, double now, double idle_gap = HEX_IDLE_GAP);

// Takes the held line out whatever the time, followed by LF; empty text if
// there is none. For a send, after which the device's answer starts afresh.
QString take_held_line(QString& held);

// How many bytes a held line's hex text stands for.
qsizetype held_line_bytes(const QString& held);

} // namespace kivo
