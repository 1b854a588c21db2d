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
// The system clock as microseconds since the epoch: cheap enough to read at every read of a port.
qint64 system_epoch_us();
// The local wall-clock reading of a moment given as microseconds since the epoch.
LocalTimestamp local_timestamp_at(qint64 epoch_us);
double system_monotonic_seconds();

} // namespace kivo
