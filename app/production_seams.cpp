/*
 * Fills the seams with the real clocks, ports and dialog. The append observer stays empty, so it
 * must be tested before a call, and export_stall_ms keeps its default.
 */
#include "app/seams.h"

#include "capture/export_dialog.h"
#include "serial/port_list.h"
#include "serial/port_list_cache.h"
#include "serial/qt_serial_port.h"

#include <QThread>

namespace kivo {

MonitorSeams MonitorSeams::production() {
    MonitorSeams seams;
    seams.wall_clock = system_wall_clock;
    seams.monotonic_clock = system_monotonic_seconds;
    seams.port_lister = cached_port_lister(enumerate_serial_ports, tty_devices_fingerprint);
    seams.port_factory = make_qt_serial_port;
    seams.save_dialog = ask_export_path;
    seams.settle_pause = [](int milliseconds) { QThread::msleep(milliseconds); };
    seams.monitor_limits = monitor_limits_for;
    return seams;
}

} // namespace kivo
