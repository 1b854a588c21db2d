#include "app/kivo_serial_monitor.h"

#include "serial/hex_text.h"
#include "serial/line_settings.h"
#include "serial/send_limits.h"
#include "serial/send_wait.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QLineEdit>
#include <QSpinBox>

namespace kivo {

// _msg runs the event loop, and a read failure meanwhile closes and destroys
// the port; so the port is only ever reached through _ser, right when used,
// and nothing touches it after a message box.
//
// Nothing received is thrown away at a send, and the command goes out at
// once, however much is still waiting to be shown: its log line follows what
// the device said before it, once the monitor has shown that.

std::optional<qint64> KivoSerialMonitor::_write_and_flush(const QByteArray& bytes, QString& error) {
    const std::optional<qint64> written = _ser->write(bytes);
    // A line that stops taking data must not hold the window: the wait for the
    // bytes to leave ends once they have had their time on the wire.
    if (!written || !_ser->flush(send_wait_limit_ms(bytes.size(), _baud_in_force))) {
        error = _ser->error();
        return std::nullopt;
    }
    return written;
}

void KivoSerialMonitor::_clear_command_input() {
    cmd_in->clear();
    cmd_in->setFocus();
}

void KivoSerialMonitor::_send_command() {
    // Every command the user submits comes back with Up, whatever becomes of it.
    _command_history.add(cmd_in->text(), mode_switch->is_hex());
    if (!_ser) {
        _msg(QStringLiteral("Send"), QStringLiteral("Not connected."), QStringLiteral("info"));
        return;
    }
    const QString text = cmd_in->text().trimmed();
    const bool hex = mode_switch->is_hex();
    QString error;
    // A command is sent whole or not at all; the input stays for correction.
    const auto refuse_size = [this](const std::optional<QString>& refusal) {
        if (refusal)
            _msg(QStringLiteral("Send"), *refusal, QStringLiteral("warn"));
        return refusal.has_value();
    };

    if (text.isEmpty() && !hex) {
        // An empty line still sends its line ending.
        const QByteArray ending = line_ending_bytes(line_cb->currentText());
        if (!ending.isEmpty()) {
            if (_write_and_flush(ending, error))
                _log_after_received(
                    QStringLiteral(">> Empty input sent: line ending(%1B)").arg(ending.size()));
            else
                _msg(QStringLiteral("Send Failed"), QStringLiteral("Error during send: %1").arg(error),
                     QStringLiteral("warn"));
        }
        _clear_command_input();
        return;
    }

    if (hex) {
        const double now = _seams.monotonic_clock();
        // Checked before parsing: within the interval any input gets only the wait line.
        if (const std::optional<double> remain = hex_send_remaining(now, _last_send_ts, intv->value())) {
            _log_local(hex_send_wait_line(*remain));
            return;
        }
        if (refuse_size(send_size_refusal(cmd_in->text().size())))
            return;
        const HexParseResult parsed = parse_hex_loose(text);
        if (!parsed.ok()) {
            _msg(QStringLiteral("HEX Parse Failed"), parsed.error, QStringLiteral("warn"));
            return;
        }
        if (parsed.bytes.isEmpty()) {
            _msg(QStringLiteral("HEX Send"), QStringLiteral("No data to send."), QStringLiteral("info"));
            return;
        }
        if (refuse_size(send_size_refusal(cmd_in->text().size(), parsed.bytes.size())))
            return;
        if (const std::optional<qint64> written = _write_and_flush(parsed.bytes, error)) {
            _log_after_received(
                QStringLiteral(">> HEX sent(%1B): %2").arg(*written).arg(bytes_to_hex(parsed.bytes)));
            _last_send_ts = now;
        } else {
            _msg(QStringLiteral("Send Failed"), QStringLiteral("Error during send: %1").arg(error),
                 QStringLiteral("warn"));
        }
        _clear_command_input();
        return;
    }

    const QByteArray payload = text.toUtf8() + line_ending_bytes(line_cb->currentText());
    if (refuse_size(send_size_refusal(cmd_in->text().size(), payload.size())))
        return;
    if (const std::optional<qint64> written = _write_and_flush(payload, error))
        _log_after_received(QStringLiteral(">> Sent(%1B): %2").arg(*written).arg(text));
    else
        _msg(QStringLiteral("Send Failed"), QStringLiteral("Error during send: %1").arg(error),
             QStringLiteral("warn"));
    _clear_command_input();
}

} // namespace kivo
