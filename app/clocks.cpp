/*
 * Reads the system clock for wall time and the steady clock for intervals. A wall-clock reading is
 * split from one count, so its date, time and microseconds belong to the same moment.
 */
#include "app/clocks.h"

#include <QDateTime>

#include <chrono>

namespace kivo {

LocalTimestamp system_wall_clock() {
    return local_timestamp_at(system_epoch_us());
}

qint64 system_epoch_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTimestamp local_timestamp_at(qint64 epoch_us) {
    const qint64 seconds = epoch_us / 1'000'000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    LocalTimestamp ts;
    ts.date = local.date();
    ts.hour = local.time().hour();
    ts.minute = local.time().minute();
    ts.second = local.time().second();
    // The part the division above dropped: 1,700,000,000,250,000 gives second 1,700,000,000 and
    // microsecond 250,000.
    ts.microsecond = static_cast<int>(epoch_us % 1'000'000);
    return ts;
}

double system_monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kivo
