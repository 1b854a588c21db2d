#pragma once

#include "app/clocks.h"

#include <QString>

namespace kivo {

// "hh:mm:ss.mmm" on the 24-hour clock; the milliseconds are the first three of
// the six microsecond digits, cut and never rounded.
QString log_time_text(const LocalTimestamp& ts);

// One local log line: "[{time}] {line}" and a line feed.
QString local_log_line(const LocalTimestamp& ts, const QString& line);

// "YYYY-MM-DD HH:MM:SS" of one reading of the local wall clock, no time zone.
QString kst_string(const LocalTimestamp& ts);

// The local wall-clock date and time as "%Y-%m-%d %H:%M:%S".
QString now_kst_string();
QString now_kst_string(const WallClock& clock);

} // namespace kivo
