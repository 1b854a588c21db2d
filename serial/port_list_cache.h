#pragma once

#include "serial/serial_port.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace kivo {

// Something that changes whenever a serial device comes or goes, read far
// more cheaply than the ports are enumerated; nothing where there is no such thing.
using DeviceFingerprint = std::function<std::optional<QByteArray>()>;

// At most this many listings in a row answer from the cache; the next asks
// the library whatever the fingerprint says (once every 30 s at the window's
// 1.5 s port poll).
inline constexpr int PORT_LIST_CACHED_LISTINGS = 19;

// A port lister that asks `enumerate` again only when `fingerprint` has
// changed since the last listing that worked, or after PORT_LIST_CACHED_LISTINGS
// answers from its cache. Without a fingerprint every listing asks. Copies
// share one cache.
//
// Qt SerialPort's enumeration reads the attributes of every tty the system
// has: on a Linux desktop with its 64 virtual consoles that is about 2,900
// files opened and 16 ms of processor time a listing (strace -c, 100
// listings), a point of a core at one listing every 1.5 s, more than the
// idle window's painting costs.
PortLister cached_port_lister(PortLister enumerate, DeviceFingerprint fingerprint);

// The names under /sys/class/tty (a serial device's entry comes and goes with
// it) and the modification time of /dev (a device node made or removed); nothing
// where the system has neither.
std::optional<QByteArray> tty_devices_fingerprint();

} // namespace kivo
