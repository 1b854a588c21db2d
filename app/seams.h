#pragma once

#include "app/clocks.h"
#include "capture/export_file.h"
#include "capture/monitor_limits.h"
#include "serial/serial_port.h"

#include <QString>

#include <functional>

class QWidget;

namespace kivo {

// Asks the user for a target path: parent, caption, initial name, filter.
// An empty result means cancelled.
using SaveFileDialog = std::function<QString(QWidget* parent, const QString& caption, const QString& name,
                                             const QString& filter)>;
// The blocking settle pause after a port is opened, in milliseconds.
using SettlePause = std::function<void(int milliseconds)>;
// Hears every append to the monitor: whether it was received data, how many
// characters it held and how long it took. For measurements; usually absent.
using AppendObserver = std::function<void(bool record, qsizetype characters, qint64 nanoseconds)>;
// How much text the monitor keeps, for its font's line height in pixels.
// Empty means monitor_limits_for.
using MonitorLimitsFor = std::function<MonitorLimits(double line_height_px)>;

// Everything the window takes from the outside world. Production uses the
// real clocks, Qt SerialPort and the toolkit's dialog; tests replace any of them.
struct MonitorSeams {
    WallClock wall_clock;
    MonotonicClock monotonic_clock;
    PortLister port_lister;
    PortFactory port_factory;
    SaveFileDialog save_dialog;
    SettlePause settle_pause;
    AppendObserver append_observer;
    MonitorLimitsFor monitor_limits;
    // How long an export waits for a pipe or device that takes no data.
    int export_stall_ms = EXPORT_STALL_MS;

    static MonitorSeams production();
};

} // namespace kivo
