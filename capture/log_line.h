#pragma once

#include "app/clocks.h"

#include <QString>

namespace kivo {

// "hh:mm:ss.mmm": the milliseconds are cut, never rounded, from the microseconds.
QString local_log_time_text(const LocalTimestamp& ts);
// "[{time}] {line}" and one line feed.
QString local_log_line(const LocalTimestamp& ts, const QString& line);
// What goes before a received line while Time Stamps is on: "hh:mm:ss.mmm -> ",
// the time its first byte was read. Without the brackets of a local log line,
// and with an arrow from the device: a reader and a parser tell the two apart
// by the line's first character alone.
QString received_line_stamp(const LocalTimestamp& ts);
inline constexpr qsizetype RECEIVED_LINE_STAMP_CHARS = 16;

} // namespace kivo
