#include "serial/port_list.h"

#include <QSerialPortInfo>

namespace kivo {

QStringList fallback_port_list() {
    QStringList names;
    for (int n = 3; n <= 11; ++n)
        names.append(QStringLiteral("COM%1").arg(n));
    return names;
}

std::optional<QStringList> enumerate_serial_ports() {
    try {
        QStringList names;
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        names.reserve(ports.size());
        for (const QSerialPortInfo& info : ports) {
#ifdef Q_OS_WIN
            names.append(info.portName());
#else
            // Elsewhere the short name ("ttyUSB0") is not what a user knows
            // the device by; the device path is, and it opens the port as well.
            names.append(info.systemLocation());
#endif
        }
        return names;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QStringList> try_list_ports(const PortLister& lister) {
    try {
        if (lister)
            return lister();
    } catch (...) {
    }
    return std::nullopt;
}

QStringList list_ports(const PortLister& lister) {
    if (std::optional<QStringList> names = try_list_ports(lister))
        return *names;
    return fallback_port_list();
}

QStringList list_ports() {
    return list_ports(&enumerate_serial_ports);
}

} // namespace kivo
