#include "app/kivo_serial_monitor.h"

// Placeholder bodies until the handlers of this file are written.

namespace kivo {

void KivoSerialMonitor::_show_context_menu(const QPoint&) {}

void KivoSerialMonitor::_bind() {}

} // namespace kivo
