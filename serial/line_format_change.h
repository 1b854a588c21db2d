#pragma once

#include "serial/line_settings.h"
#include "serial/serial_port.h"

#include <QList>
#include <QString>

#include <optional>

namespace kivo {

// Whether a driver that checks data and stop bits together takes them: one and
// a half stop bits only with 5 data bits, two stop bits never with 5. This is
// the Windows serial driver's rule, which USB adapter drivers follow as well;
// drivers that check nothing take every combination.
bool strict_driver_accepts(int data_bits, StopBits stop_bits);

// One setting on the way from one line format to another.
enum class FormatField { DataBits, Parity, StopBits };
struct FormatStep {
    FormatField field;
    LineFormat after; // the port's format once this step is made

    friend bool operator==(const FormatStep&, const FormatStep&) = default;
};

// The settings that take a port from `from` to `to`: every field is set, and
// in an order whose every format on the way a strict driver accepts. Data bits,
// parity, stop bits where that order does; stop bits first where it does not
// (leaving 5 data bits); and, where neither does, stop bits to one first and to
// their value last. A target that a strict driver refuses gets the plain order.
QList<FormatStep> line_format_steps(const LineFormat& from, const LineFormat& to);

// What a change of line format came to.
struct FormatChange {
    LineFormat in_force;          // the port's format afterwards, as far as known
    std::optional<QString> error; // the first refusal's text, if the port refused a step
};

// Sets `to` on a port whose format is `from`, step by step. If a step is
// refused, the steps made before it are undone in reverse, back through the
// same formats, so the port keeps the format it had; an undo that is refused
// as well ends the undoing there.
FormatChange change_line_format(SerialPort& port, const LineFormat& from, const LineFormat& to);

} // namespace kivo
