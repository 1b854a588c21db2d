#pragma once

#include "app/constants.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace kivo {

// The program's folder in the user's data location: QStandardPaths::AppDataLocation
// names it after the application, so main() sets this as the application name first.
inline const QString DATA_LOCATION_NAME = QStringLiteral("kivo-serialmonitor");

// Creates KivoFiles and KivoFiles/Record with any missing parents and checks that both
// can be written to. Returns the reason when they cannot be made or written.
std::optional<QString> create_data_folders(const AppDirs& dirs);

// Where the data folders went, or why they could go nowhere.
struct DataFolderChoice {
    AppDirs dirs;    // the directory constants to put in force
    QString problem; // empty when KivoFiles and KivoFiles/Record are ready under dirs.real_dir
};

// KivoFiles stays beside the program whenever the program's folder lets it. A copy that
// lies in a folder the user cannot write to (a system-wide install under /usr) keeps it
// under user_data_dir instead, with the same layout inside. A file standing where a
// folder belongs beside the program is reported, not worked around.
DataFolderChoice settle_data_folders(const AppDirs& beside, const QString& user_data_dir);

// Whether a start-up failure can also be shown in a window: a platform plugin is named, or a
// display server is announced. Without either, making the application object would abort.
bool display_available(const QProcessEnvironment& env);

// Shows a start-up failure in a modal message box and returns when the user closes it.
// Needs the application object.
void show_startup_failure(const QString& text);

// Checks that Qt SerialPort is usable in this process: its meta-object
// resolves and a port object can be made. The library itself is linked at
// build time, so a missing shared library stops the system loader before
// main() runs; this covers what is left to check at run time.
std::optional<QString> serial_library_problem();

} // namespace kivo
