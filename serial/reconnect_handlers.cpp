#include "app/kivo_serial_monitor.h"

#include "serial/line_settings.h"
#include "widgets/combo3d.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace kivo {

void KivoSerialMonitor::_begin_reconnect_wait(const QString& port) {
    _reconnect.start(port);
    const QScopedValueRollback<bool> recorded(_log_lines_recorded, true);
    _log_local(QStringLiteral("Waiting for %1 to return").arg(port));
}

void KivoSerialMonitor::_try_reconnect(const QStringList& listed) {
    if (_ser || !_reconnect.listed_in(listed))
        return;
    const QString port = _reconnect.port();
    const qint32 baud = connect_baud(baud_cb->currentText());
    QString error;
    std::unique_ptr<SerialPort> opened = _open_serial(port, baud, error);
    const QScopedValueRollback<bool> recorded(_log_lines_recorded, true);
    if (!opened) {
        // Still busy, or not yet ours to open: tried again at the next poll.
        if (_reconnect.first_time(error))
            _log_local(QStringLiteral("[Reconnect Failed] %1").arg(error));
        return;
    }
    _reconnect.end();
    {
        const QSignalBlocker blocker(com_cb);
        com_cb->setCurrentText(port);
    }
    // Told, as it heard nothing: its list follows the choice, which is announced if new.
    com_cb->list_follows_current();
    _log_local(QStringLiteral("%1 has returned").arg(port));
    _start_connection(port, baud, std::move(opened));
    // This listing shows it: a listing without it is a loss again.
    _open_port_listed = true;
}

void KivoSerialMonitor::_end_reconnect_wait() {
    const QString port = _reconnect.port();
    if (!_reconnect.end())
        return;
    const QScopedValueRollback<bool> recorded(_log_lines_recorded, true);
    _log_local(QStringLiteral("Stopped waiting for %1").arg(port));
}

void KivoSerialMonitor::_on_auto_reconnect_changed(bool on) {
    if (!on)
        _end_reconnect_wait();
}

void KivoSerialMonitor::_on_port_chosen(int index) {
    if (_reconnect.waiting() && com_cb->itemText(index) != _reconnect.port())
        _end_reconnect_wait();
}

} // namespace kivo
