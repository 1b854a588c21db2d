#pragma once

#include <QDate>

#include <functional>

namespace kivo {

// One reading of the local wall clock, down to the microsecond.
struct LocalTimestamp {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

// The local wall clock: log lines, record file names, the JSON time stamp.
using WallClock = std::function<LocalTimestamp()>;
// A monotonic clock in floating-point seconds; only differences are used.
using MonotonicClock = std::function<double()>;

LocalTimestamp system_wall_clock();
double system_monotonic_seconds();

} // namespace kivo
