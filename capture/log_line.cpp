/*
 * Turns a local timestamp into fixed-width clock text, and from it builds local log lines and the
 * stamp for received ones.
 */
#include "capture/log_line.h"

namespace kivo {

QString local_log_time_text(const LocalTimestamp& ts) {
    const QString with_micros = QStringLiteral("%1:%2:%3.%4")
                                    .arg(ts.hour, 2, 10, QLatin1Char('0'))
                                    .arg(ts.minute, 2, 10, QLatin1Char('0'))
                                    .arg(ts.second, 2, 10, QLatin1Char('0'))
                                    .arg(ts.microsecond, 6, 10, QLatin1Char('0'));
    // Dropping three of six padded digits truncates: 1999 microseconds, "001999", gives "001".
    return with_micros.chopped(3);
}

QString received_line_stamp(const LocalTimestamp& ts) {
    // Twelve characters plus four must equal RECEIVED_LINE_STAMP_CHARS.
    return local_log_time_text(ts) + QStringLiteral(" -> ");
}

QString local_log_line(const LocalTimestamp& ts, const QString& line) {
    return QLatin1Char('[') + local_log_time_text(ts) + QStringLiteral("] ") + line + QLatin1Char('\n');
}

} // namespace kivo
