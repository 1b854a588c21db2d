#include "app/kivo_serial_monitor.h"

#include "serial/port_list.h"
#include "widgets/combo3d.h"
#include "widgets/combo_items.h"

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
    // Only a listing that worked says anything about the open port.
    const std::optional<QStringList> listed = try_list_ports(_seams.port_lister);
    if (listed)
        _watch_open_port(*listed);
    _show_input_lines();
    const QStringList ports = listed ? *listed : fallback_port_list();
    // Unchanged, the combo is left alone, with its choice and an open drop-down list.
    if (ports != _last_ports) {
        // The choice stays while its port is listed, else the first port is chosen; assistive
        // tools hear only of a choice that changed.
        {
            const QSignalBlocker blocker(com_cb);
            replace_combo_items(*com_cb, ports);
        }
        // Told, as it heard nothing: its list follows the choice, which is announced if new.
        com_cb->list_follows_current();
        _last_ports = ports;
    }
    // A lost port that is back is opened on this listing: the wait lists nothing itself.
    if (listed)
        _try_reconnect(*listed);
}

void KivoSerialMonitor::_watch_open_port(const QStringList& listed) {
    if (!_ser)
        return;
    if (listed.contains(_open_port_name)) {
        _open_port_listed = true;
        return;
    }
    // A port that no listing showed (one the system opens but does not list)
    // proves nothing by its absence. While paused nothing is read, so, as
    // with a failed read, the failure waits for the first poll after Resume.
    if (!_open_port_listed || _logging_stopped || _vanish_pending)
        return;
    // What the device sent before it went is shown first, in the read's
    // slices; reading it may already find the port gone and report that.
    _vanish_pending = true;
    _after_received([this, error = QStringLiteral("%1 is no longer present").arg(_open_port_name)] {
        _vanish_pending = false;
        _read_failed(error);
    });
}

} // namespace kivo
