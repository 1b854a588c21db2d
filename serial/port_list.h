#pragma once

#include "serial/serial_port.h"

#include <QStringList>

#include <optional>

namespace kivo {

// COM3 … COM11: what the port list shows when enumeration fails.
QStringList fallback_port_list();

// Asks Qt SerialPort for the ports, as the names a user of this system knows
// and that open them, in the library's order; empty optional on failure.
std::optional<QStringList> enumerate_serial_ports();

// The current port list through the given lister, or empty on any failure
// (an empty optional or an exception).
std::optional<QStringList> try_list_ports(const PortLister& lister);

// The current port list through the given lister; never fails: any failure
// (an empty optional or an exception) gives the fallback list.
QStringList list_ports(const PortLister& lister);
// The same through the real enumeration.
QStringList list_ports();

} // namespace kivo
