#pragma once

#include "serial/serial_port.h"

#include <memory>

namespace kivo {

// A new unopened port on top of Qt SerialPort: the production PortFactory.
std::unique_ptr<SerialPort> make_qt_serial_port();

} // namespace kivo
