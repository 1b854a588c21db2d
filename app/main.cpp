#include "app/broken_pipe.h"
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    using namespace kivo;
    ignore_broken_pipe_signal();

    const AppDirs& dirs = app_dirs();
    if (const auto problem = create_data_folders(dirs)) {
        std::fprintf(stderr, "Kivo-SerialMonitor cannot create its data folders: %s\n", qPrintable(*problem));
        return 2;
    }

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
