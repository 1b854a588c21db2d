#pragma once

#include "app/clocks.h"

#include <QString>

namespace kivo {

// "hh:mm:ss.mmm": the milliseconds are cut, never rounded, from the microseconds.
QString local_log_time_text(const LocalTimestamp& ts);
// "[{time}] {line}" and one line feed.
QString local_log_line(const LocalTimestamp& ts, const QString& line);

} // namespace kivo
