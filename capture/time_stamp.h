#pragma once

#include "app/clocks.h"

#include <QString>

namespace kivo {

// "YYYY-MM-DD HH:MM:SS" of one reading of the local wall clock, no time zone.
QString kst_string(const LocalTimestamp& ts);

// The local wall-clock date and time as "%Y-%m-%d %H:%M:%S".
QString now_kst_string();
QString now_kst_string(const WallClock& clock);

} // namespace kivo
