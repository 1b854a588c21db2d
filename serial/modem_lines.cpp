/*
 * Sets a port's DTR and RTS lines and works out the state each is left in. Both entry points begin
 * with a presumed state and update it for each line the port accepts. If a refusal was recorded,
 * take_reported_states then replaces the presumed state of the refused lines with what the port
 * reports.
 */
#include "serial/modem_lines.h"

namespace kivo {

namespace {

bool set_line(SerialPort& port, OutputLine line, bool asserted) {
    return line == OutputLine::Dtr ? port.set_dtr(asserted) : port.set_rts(asserted);
}

// After refusals: each refused line as the port reports it, where it can.
void take_reported_states(SerialPort& port, OutputLinesChange& change) {
    if (change.refusals.isEmpty())
        return;
    const std::optional<ModemLines> reported = port.modem_lines();
    if (!reported)
        return;
    for (const LineRefusal& refusal : std::as_const(change.refusals))
        change.in_force[refusal.line] = refusal.line == OutputLine::Dtr ? reported->dtr : reported->rts;
}

} // namespace

QString output_line_name(OutputLine line) {
    return line == OutputLine::Dtr ? QStringLiteral("DTR") : QStringLiteral("RTS");
}

OutputLinesChange change_output_line(SerialPort& port, OutputLines in_force, OutputLine line, bool asserted) {
    OutputLinesChange change{in_force, {}};
    if (set_line(port, line, asserted))
        change.in_force[line] = asserted;
    else
        change.refusals.append({line, port.error()});
    take_reported_states(port, change);
    return change;
}

OutputLinesChange set_output_lines_at_open(SerialPort& port, OutputLines wanted) {
    // Both lines begin as dropped, which stands for a line whose setting is refused or skipped
    // unless the port reports otherwise.
    OutputLinesChange change;
    bool refused = false;
    for (const OutputLine line : {OutputLine::Dtr, OutputLine::Rts}) {
        if (!wanted[line] && refused)
            continue;
        if (set_line(port, line, wanted[line])) {
            change.in_force[line] = wanted[line];
            continue;
        }
        refused = true;
        // A refused drop is not recorded, so by itself it does not make take_reported_states query
        // the port, and the line counts as dropped.
        if (wanted[line])
            change.refusals.append({line, port.error()});
    }
    take_reported_states(port, change);
    return change;
}

} // namespace kivo
