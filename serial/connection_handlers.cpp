#include "app/kivo_serial_monitor.h"

// Placeholder bodies until the handlers of this file are written.

namespace kivo {

std::unique_ptr<SerialPort> KivoSerialMonitor::_open_serial(const QString&, qint32, QString&) {
    return {};
}

void KivoSerialMonitor::_toggle_connect() {}

void KivoSerialMonitor::_on_baud_changed(const QString&) {}

void KivoSerialMonitor::_apply_format_now() {}

} // namespace kivo
