#include "app/kivo_serial_monitor.h"

// Placeholder bodies until the handlers of this file are written.

namespace kivo {

QStringList KivoSerialMonitor::_list_ports_safe() {
    return {};
}

void KivoSerialMonitor::_poll_ports() {}

} // namespace kivo
