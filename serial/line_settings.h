#pragma once

#include "serial/serial_port.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivo {

// The bytes that end a sent line, chosen by the Line Ending combo's item text.
QByteArray line_ending_bytes(const QString& combo_text);

// The baud rate a connect uses for the Baud Rate combo's text: the text read
// as a decimal integer, 115200 if it is not one.
qint32 connect_baud(const QString& combo_text);

// Data bits, parity and stop bits of the open port.
struct LineFormat {
    int data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;

    friend bool operator==(const LineFormat&, const LineFormat&) = default;
};

// ASCII mode always talks 8N1.
LineFormat ascii_line_format();
// HEX mode takes the format from the Data Bits, Parity and Stop Bits combo texts;
// a text that is not one of the items falls back to 8, none and 1.
LineFormat hex_line_format(const QString& bits_text, const QString& parity_text, const QString& stop_text);

// HEX sends are paced: a new one is accepted no sooner than this many seconds
// after the start of the last successful one, whatever smaller Interval is set.
double hex_send_min_interval(int interval_seconds);
// Seconds still to wait before a HEX send is accepted, or empty when it may go now.
// A last_send_ts of 0 means no earlier send.
std::optional<double> hex_send_remaining(double now, double last_send_ts, int interval_seconds);
// "[HEX Send Wait] Available in {remain}s" with one decimal.
QString hex_send_wait_line(double remain);

} // namespace kivo
