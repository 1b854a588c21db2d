#pragma once

#include "serial/serial_port.h"

#include <QList>
#include <QString>

namespace kivo {

// The two lines a serial port drives towards the device, which many boards
// wire to their reset and boot-loader pins, and RS-485 adapters to their
// transceiver's direction.
enum class OutputLine { Dtr, Rts };

// "DTR" or "RTS".
QString output_line_name(OutputLine line);

// Whether each output line is asserted.
struct OutputLines {
    bool dtr = false;
    bool rts = false;

    bool& operator[](OutputLine line) { return line == OutputLine::Dtr ? dtr : rts; }
    bool operator[](OutputLine line) const { return line == OutputLine::Dtr ? dtr : rts; }
    bool operator==(const OutputLines&) const = default;
};

// A line the port would not set, with the port's reason.
struct LineRefusal {
    OutputLine line;
    QString error;
    bool operator==(const LineRefusal&) const = default;
};

// What setting the output lines came to: the state each is in afterwards, and
// the refusals worth reporting.
struct OutputLinesChange {
    OutputLines in_force;
    QList<LineRefusal> refusals;
};

// Asserts or drops one line of an open port whose lines are `in_force`. A
// refused line is in the state the port reports or, where it cannot tell, the
// state it had.
OutputLinesChange change_output_line(SerialPort& port, OutputLines in_force, OutputLine line, bool asserted);

// Sets the lines of a port just opened to `wanted`, DTR first. Dropping a line
// is best effort, as a port without modem lines refuses both: its refusal is
// not reported, and once a line has been refused the drop of the next is not
// tried. A line to be asserted is always tried, and its refusal reported; it
// is then in the state the port reports or, where it cannot tell, dropped.
OutputLinesChange set_output_lines_at_open(SerialPort& port, OutputLines wanted);

} // namespace kivo
