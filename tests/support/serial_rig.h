#pragma once

#include "app/kivo_serial_monitor.h"
#include "support/fake_port.h"
#include "support/pty_device.h"
#include "support/window_fixture.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kivo::test {

// A window wired for serial tests: manual clocks, a port list the test sets,
// and either real ports (with a pseudo-terminal offered as the one port) or
// fake ones. The read and flush timers can be stopped so the test drives
// _read_serial and _flush_hex_buffer itself.
class SerialRig {
public:
    enum class Ports { Pty, Fake };

    explicit SerialRig(Ports ports);
    ~SerialRig();

    std::shared_ptr<ManualClocks> clocks = std::make_shared<ManualClocks>();
    // What the port lister answers: names, or empty for a failed enumeration.
    std::shared_ptr<std::optional<QStringList>> port_answer =
        std::make_shared<std::optional<QStringList>>(QStringList());
    // How many times the window has listed the ports.
    std::shared_ptr<int> listings = std::make_shared<int>(0);
    // Every settle pause asked for, in milliseconds.
    std::shared_ptr<QList<int>> settle_pauses = std::make_shared<QList<int>>();
    std::unique_ptr<PtyDevice> device;    // with Ports::Pty
    std::shared_ptr<FakePortRecord> fake; // with Ports::Fake
    std::unique_ptr<KivoSerialMonitor> window;

    KivoSerialMonitor* operator->() const { return window.get(); }

    // Clicks Connect; true if a port is open afterwards.
    bool connect_port();
    // Stops the read and flush timers: the test calls the handlers instead.
    void take_over_timers();
    // Waits until the open port reports at least count bytes waiting.
    bool wait_waiting(qint64 count);
    // The monitor's lines, local log lines without their time prefix.
    QStringList lines() const;
    // The monitor's text after the given number of lines, time prefixes kept.
    QString text_after(qsizetype line_count) const;
    qsizetype line_count() const { return lines().size(); }
};

} // namespace kivo::test
