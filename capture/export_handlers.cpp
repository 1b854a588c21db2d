#include "app/kivo_serial_monitor.h"

// Placeholder bodies until the handlers of this file are written.

namespace kivo {

void KivoSerialMonitor::_save_log(const QString&) {}

} // namespace kivo
