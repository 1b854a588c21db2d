// The program's window for the accessibility-bus test, with one difference: the ports it lists
// are the lines of a file, so that the test can plug and unplug a port. The window looks again
// as soon as the file is replaced, through the same poll that its timer runs.
#include "app/kivo_serial_monitor.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cstdio>

int main(int argc, char* argv[]) {
    using namespace kivo;
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: kivo_bus_window PORT_LIST_FILE\n");
        return 2;
    }
    const QString list_path = QFileInfo(app.arguments().at(1)).absoluteFilePath();
    const test::TemporaryAppDirs dirs;

    MonitorSeams seams = MonitorSeams::production();
    seams.port_lister = [list_path]() -> std::optional<QStringList> {
        QFile list(list_path);
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList();
        return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    KivoSerialMonitor window(seams);
    // The test writes the list beside and renames it into place: one change, never half a list.
    QFileSystemWatcher watcher({QFileInfo(list_path).absolutePath()});
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &window,
                     [&window] { window._poll_ports(); });
    window.show();
    return app.exec();
}
