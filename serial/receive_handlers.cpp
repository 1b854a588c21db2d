#include "app/kivo_serial_monitor.h"

// Placeholder bodies until the handlers of this file are written.

namespace kivo {

void KivoSerialMonitor::_read_serial() {}

void KivoSerialMonitor::_flush_hex_buffer() {}

} // namespace kivo
