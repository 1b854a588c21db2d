#pragma once

#include "app/kivo_serial_monitor.h"
#include "app/seams.h"

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

namespace kivo::test {

// Clocks that the test sets by hand: the wall clock reading and monotonic seconds.
struct ManualClocks {
    LocalTimestamp wall{QDate(2025, 3, 7), 9, 5, 3, 123999};
    double monotonic = 1000.0;
};

// Seams for a window under test: manual clocks, an empty port list, no ports,
// a save dialog that cancels and no settle pause. Tests replace what they need.
MonitorSeams test_seams(const std::shared_ptr<ManualClocks>& clocks);

// Points the program's folders at a fresh temporary directory for one test binary.
class TemporaryAppDirs {
public:
    TemporaryAppDirs();
    QString root() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
};

// Counts the font and style changes that reach the monitor or its viewport while it
// lives: each one makes the monitor lay out its whole document again.
class MonitorRelayoutWatch : public QObject {
public:
    explicit MonitorRelayoutWatch(QTextEdit* monitor);
    int changes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What a modal message box showed before the test closed it.
struct ShownMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs action; every modal message box it opens is recorded and closed again
// through the application's active modal widget.
std::vector<ShownMessage> run_closing_messages(const std::function<void()>& action);

} // namespace kivo::test
