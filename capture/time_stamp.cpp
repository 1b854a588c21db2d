/*
 * Turns a clock reading into zero-padded text of fixed width, so 7 March 2025, 9:05:02 gives
 * "2025-03-07 09:05:02".
 */
#include "capture/time_stamp.h"

namespace kivo {

namespace {
QString two_digits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString kst_string(const LocalTimestamp& ts) {
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QStringLiteral("%1").arg(ts.date.year(), 4, 10, QLatin1Char('0')), two_digits(ts.date.month()),
             two_digits(ts.date.day()), two_digits(ts.hour), two_digits(ts.minute), two_digits(ts.second));
}

QString now_kst_string() {
    return kst_string(system_wall_clock());
}

QString now_kst_string(const WallClock& clock) {
    // An empty clock function falls back to the system clock, so callers may pass one that was
    // never set.
    return kst_string(clock ? clock() : system_wall_clock());
}

} // namespace kivo
