#include "app/kivo_serial_monitor.h"

#include "widgets/lamp_strip.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kivo {

void KivoSerialMonitor::_show_input_lines() {
    const std::optional<ModemLines> lines = _ser ? _ser->modem_lines() : std::nullopt;
    input_lamps->set_states(lines ? std::optional(QList<bool>{lines->cts, lines->dsr, lines->dcd, lines->ri})
                                  : std::nullopt);
}

OutputLines KivoSerialMonitor::_wanted_output_lines() const {
    return {dtr_chk->isChecked(), rts_chk->isChecked()};
}

void KivoSerialMonitor::_on_output_line_changed(OutputLine line, bool asserted) {
    // Without a port the boxes are read at the next connect.
    if (_ser)
        _take_output_lines(change_output_line(*_ser, _lines_in_force, line, asserted));
}

void KivoSerialMonitor::_take_output_lines(const OutputLinesChange& change) {
    _lines_in_force = change.in_force;
    for (const LineRefusal& refusal : change.refusals)
        _log_local(
            QStringLiteral("[%1 Change Failed] %2").arg(output_line_name(refusal.line), refusal.error));
    // Blocked, so that showing the state is not taken for a new choice.
    for (const auto& [box, asserted] :
         {std::pair{dtr_chk, change.in_force.dtr}, {rts_chk, change.in_force.rts}}) {
        const QSignalBlocker blocker(box);
        box->setChecked(asserted);
    }
}

} // namespace kivo
