/*
 * Turns the texts and numbers of the connection and send controls into port settings, line endings
 * and waiting times. A text that is not recognised gives a default, or no bytes for a line ending,
 * rather than an error. Nothing is stored here: the pacing of HEX sends rests on the times the
 * caller passes in.
 */
#include "serial/line_settings.h"

#include <algorithm>

namespace kivo {

QByteArray line_ending_bytes(const QString& combo_text) {
    // Tested in this order: the CR+NL item also contains "nl (".
    const QString text = combo_text.toLower();
    if (text.contains(u"cr+nl"))
        return QByteArrayLiteral("\r\n");
    if (text.contains(u"nl ("))
        return QByteArrayLiteral("\n");
    if (text.contains(u"cr ("))
        return QByteArrayLiteral("\r");
    return {};
}

qint32 connect_baud(const QString& combo_text) {
    bool ok = false;
    const qint32 baud = combo_text.toInt(&ok, 10);
    // An empty text and a number too large for an int both fail to parse and give the default.
    return ok ? baud : 115200;
}

LineFormat ascii_line_format() {
    return {};
}

LineFormat hex_line_format(const QString& bits_text, const QString& parity_text, const QString& stop_text) {
    // Starts as 8 data bits, no parity and one stop bit, so those choices need no branch below.
    LineFormat format;
    if (bits_text == u"5")
        format.data_bits = 5;
    else if (bits_text == u"6")
        format.data_bits = 6;
    else if (bits_text == u"7")
        format.data_bits = 7;

    if (parity_text == u"Even")
        format.parity = Parity::Even;
    else if (parity_text == u"Odd")
        format.parity = Parity::Odd;

    if (stop_text == u"1.5")
        format.stop_bits = StopBits::OneAndHalf;
    else if (stop_text == u"2")
        format.stop_bits = StopBits::Two;
    return format;
}

double hex_send_min_interval(int interval_seconds) {
    return std::max(1.0, double(interval_seconds));
}

std::optional<double> hex_send_remaining(double now, double last_send_ts, int interval_seconds) {
    if (last_send_ts == 0.0)
        return std::nullopt;
    const double min_interval = hex_send_min_interval(interval_seconds);
    const double elapsed = now - last_send_ts;
    // With an interval of 3, a last send at 10.0 and now at 11.5, 1.5 seconds remain; at exactly
    // 13.0 the send may go.
    if (elapsed < min_interval)
        return min_interval - elapsed;
    return std::nullopt;
}

QString hex_send_wait_line(double remain) {
    return QStringLiteral("[HEX Send Wait] Available in %1s").arg(remain, 0, 'f', 1);
}

} // namespace kivo
