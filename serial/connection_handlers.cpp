#include "app/kivo_serial_monitor.h"

#include "serial/connect_hint.h"
#include "serial/line_format_change.h"
#include "serial/line_settings.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QSignalBlocker>
#include <QTimer>

namespace kivo {

namespace {

constexpr int SETTLE_MS = 300;
constexpr int READ_PERIOD_MS = 80;

std::optional<qint32> decimal_baud(const QString& text) {
    bool ok = false;
    const qint32 baud = text.toInt(&ok, 10);
    return ok ? std::optional(baud) : std::nullopt;
}

} // namespace

std::unique_ptr<SerialPort> KivoSerialMonitor::_open_serial(const QString& port, qint32 baud,
                                                            QString& error) {
    std::unique_ptr<SerialPort> ser = _seams.port_factory ? _seams.port_factory() : nullptr;
    if (!ser || !ser->open(port, baud)) {
        error = QStringLiteral("Failed to open serial port: %1").arg(ser ? ser->error() : QString());
        return nullptr;
    }
    // Before the settle pause: a board that resets on DTR or RTS gets its time.
    // What a port without modem lines refuses is reported once connected.
    _lines_at_open = set_output_lines_at_open(*ser, _wanted_output_lines());
    ser->discard_input();
    // Many boards reset when the port opens; give them time before talking.
    if (_seams.settle_pause)
        _seams.settle_pause(SETTLE_MS);
    return ser;
}

void KivoSerialMonitor::_toggle_connect() {
    if (_ser) {
        // Lines waiting for received data that will not be shown now.
        _run_all_marks();
        if (const std::optional<QString> lost = _loss_watch.finish())
            _log_local(*lost);
        // One of them may have been a failure that closed the port already;
        // the user asked for the port closed, so no wait for it either.
        if (!_ser)
            return _end_reconnect_wait();
        read_timer->stop();
        monitor->jump_scroll().show_held_screen();
        _ser->close();
        _ser.reset();
        _vanish_pending = false;
        _apply_port_closed_ui();
        _log_local(QStringLiteral("[Disconnected]"));
        return;
    }

    // The user's own Connect ends any wait for a lost port.
    _end_reconnect_wait();
    const QString port = com_cb->currentText();
    const qint32 baud = connect_baud(baud_cb->currentText());
    QString error;
    std::unique_ptr<SerialPort> opened = _open_serial(port, baud, error);
    if (!opened) {
        error += connect_failure_hint(error);
        _msg(QStringLiteral("Connection Failed"), QStringLiteral("Failed to open %1: %2").arg(port, error),
             QStringLiteral("warn"));
        _ser.reset();
        _apply_port_closed_ui();
        return;
    }
    _start_connection(port, baud, std::move(opened));
}

void KivoSerialMonitor::_start_connection(const QString& port, qint32 baud,
                                          std::unique_ptr<SerialPort> opened) {
    _ser = std::move(opened);
    _bytes_taken = 0;
    _vanish_pending = false;
    _loss_watch.reset();
    _loss_watch.look(_ser->receive_loss());
    _open_port_name = port;
    _open_port_listed = false;
    _baud_in_force = baud;
    // A newly opened port talks the library's default format, 8N1.
    _format_in_force = LineFormat{};
    _apply_receive_buffer();
    _reset_receive_decoder();
    _apply_port_open_ui();
    read_timer->start(READ_PERIOD_MS);
    _log_local(QStringLiteral("[Connected] %1 @ %2bps").arg(port, QString::number(baud)));
    _take_output_lines(_lines_at_open);
    _apply_format_now();
}

void KivoSerialMonitor::_on_baud_changed(const QString& val) {
    const std::optional<qint32> baud = decimal_baud(val);
    if (!baud || !_ser)
        return;
    if (_ser->set_baud_rate(*baud)) {
        _baud_in_force = *baud;
        _log_local(QStringLiteral("[Baud Changed] %1bps applied").arg(*baud));
        return;
    }
    _log_local(QStringLiteral("[Baud Change Failed] %1").arg(_ser->error()));
    // The combo shows the rate in force again; blocked, so that this is not
    // taken for a new choice and applied.
    const QSignalBlocker blocker(baud_cb);
    baud_cb->setCurrentText(QString::number(_baud_in_force));
}

void KivoSerialMonitor::_apply_format_now() {
    if (!_ser)
        return;
    const bool hex = mode_switch->is_hex();
    const LineFormat format =
        hex ? hex_line_format(bits_cb->currentText(), parity_cb->currentText(), stop_cb->currentText())
            : ascii_line_format();
    // A refused setting leaves the port in the format it had, never half changed.
    const FormatChange change = change_line_format(*_ser, _format_in_force, format);
    _format_in_force = change.in_force;
    if (!change.error)
        return;
    _log_local((hex ? QStringLiteral("[HEX Format Apply Failed] %1")
                    : QStringLiteral("[ASCII Format Restore Failed] %1"))
                   .arg(*change.error));
}

} // namespace kivo
