#include "app/kivo_serial_monitor.h"

#include "serial/port_list.h"
#include "widgets/combo3d.h"

#include <QSignalBlocker>

namespace kivo {

QStringList KivoSerialMonitor::_list_ports_safe() {
    try {
        return list_ports(_seams.port_lister);
    } catch (...) {
        return fallback_port_list();
    }
}

void KivoSerialMonitor::_poll_ports() {
    const QStringList ports = _list_ports_safe();
    if (ports == _last_ports)
        return; // leaves the choice and an open drop-down list undisturbed
    const QString chosen = com_cb->currentText();
    {
        const QSignalBlocker blocker(com_cb);
        com_cb->clear();
        com_cb->addItems(ports);
        if (ports.contains(chosen))
            com_cb->setCurrentText(chosen);
        else if (!ports.isEmpty())
            com_cb->setCurrentIndex(0);
    }
    _last_ports = ports;
}

} // namespace kivo
