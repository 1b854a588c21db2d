#include "app/allocator_tuning.h"
#include "app/broken_pipe.h"
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/startup.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char* argv[]) {
    using namespace kivo;
    keep_large_buffers_resident();
    ignore_broken_pipe_signal();

    // Names the program's own folder in the user's data location, where KivoFiles goes
    // when the program lies in a folder the user cannot write to.
    QCoreApplication::setApplicationName(DATA_LOCATION_NAME);
    const DataFolderChoice folders =
        settle_data_folders(app_dirs(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!folders.problem.isEmpty()) {
        const QString text =
            QStringLiteral("Kivo-SerialMonitor cannot create its data folders: %1").arg(folders.problem);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // Started from a menu, the standard error stream goes nowhere a user looks.
        if (display_available(QProcessEnvironment::systemEnvironment())) {
            QApplication app(argc, argv);
            show_startup_failure(text);
        }
        return 2;
    }
    install_app_dirs(folders.dirs);

    if (const auto problem = serial_library_problem()) {
        std::fprintf(stderr, "Kivo-SerialMonitor requires the Qt SerialPort library.\n%s\n",
                     qPrintable(*problem));
        return 1;
    }

    QApplication app(argc, argv);
#ifdef KIVO_DESKTOP_FILE_NAME
    // Ties the window to its menu entry, so that a Wayland desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KIVO_DESKTOP_FILE_NAME));
#endif
    KivoSerialMonitor window;
    window.show();
    return app.exec();
}
