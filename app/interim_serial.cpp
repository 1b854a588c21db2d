/*
 * Supplies port functions that list no ports and return a null port.
 */
#include "serial/port_list.h"
#include "serial/qt_serial_port.h"
namespace kivo {
std::optional<QStringList> enumerate_serial_ports() {
    return QStringList();
}
std::unique_ptr<SerialPort> make_qt_serial_port() {
    return {};
}
} // namespace kivo
