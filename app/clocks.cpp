#include "app/clocks.h"

#include <QDateTime>

#include <chrono>

namespace kivo {

LocalTimestamp system_wall_clock() {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 seconds = since_epoch / 1'000'000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    LocalTimestamp ts;
    ts.date = local.date();
    ts.hour = local.time().hour();
    ts.minute = local.time().minute();
    ts.second = local.time().second();
    ts.microsecond = static_cast<int>(since_epoch % 1'000'000);
    return ts;
}

double system_monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kivo
