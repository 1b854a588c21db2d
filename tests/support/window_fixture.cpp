/*
 * Builds the surroundings a window test needs: replaceable seams, temporary folders and a way past
 * modal boxes. The clock seams share one ManualClocks with the test, so a change there shows at
 * the next reading.
 */
#include "support/window_fixture.h"

#include "app/constants.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace kivo::test {

MonitorSeams test_seams(const std::shared_ptr<ManualClocks>& clocks) {
    MonitorSeams seams;
    seams.wall_clock = [clocks] { return clocks->wall; };
    seams.monotonic_clock = [clocks] { return clocks->monotonic; };
    seams.port_lister = [] { return std::optional<QStringList>(QStringList()); };
    seams.port_factory = [] { return std::unique_ptr<SerialPort>(); };
    seams.save_dialog = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    seams.settle_pause = [](int) {};
    return seams;
}

TemporaryAppDirs::TemporaryAppDirs() {
    const AppDirs dirs = make_app_dirs(_dir.path(), _dir.path());
    QDir().mkpath(dirs.record_dir);
    install_app_dirs(dirs);
}

MonitorRelayoutWatch::MonitorRelayoutWatch(QTextEdit* monitor) {
    monitor->installEventFilter(this);
    monitor->viewport()->installEventFilter(this);
}

bool MonitorRelayoutWatch::eventFilter(QObject*, QEvent* event) {
    // Adds 0 or 1 per event; returning false lets the event go on to the watched widget.
    changes += event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
    return false;
}

std::vector<ShownMessage> run_closing_messages(const std::function<void()>& action) {
    std::vector<ShownMessage> shown;
    QTimer closer;
    closer.setInterval(5);
    // A modal box blocks action() in an event loop of its own, where this timer still fires, so
    // the box is closed from within.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shown.push_back({box->windowTitle(), box->text(), box->icon()});
        box->done(QMessageBox::Ok);
    });
    closer.start();
    action();
    closer.stop();
    return shown;
}

} // namespace kivo::test
