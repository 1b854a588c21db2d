#pragma once

#include <QHash>
#include <QString>

namespace kivo {

inline const QString APP_TITLE = QStringLiteral("Kivo-SerialMonitor");
inline const QString APP_VERSION = QStringLiteral("1.1");

// The directory constants, worked out once at start. All paths are absolute.
struct AppDirs {
    QString app_dir;       // APP_DIR
    QString resource_dir;  // RESOURCE_DIR: read-only resources (the logo)
    QString real_dir;      // REAL_DIR: everything the program writes lies under it
    QString kivofiles_dir; // KIVOFILES_DIR
    QString record_dir;    // RECORD_DIR
    QString icon_dir;      // ICON_DIR
    QString icon_url;      // ICON_URL, in the platform's native path form
};

// Builds the full set of directory constants from the two roots.
AppDirs make_app_dirs(const QString& resource_dir, const QString& real_dir);

// The constants in force for this process. Until install_app_dirs() is called
// they are worked out from the running executable (see _app_dir).
const AppDirs& app_dirs();
void install_app_dirs(const AppDirs& dirs);

// The fixed colour table, key to "#rrggbb".
const QHash<QString, QString>& PALETTE();
QString palette_colour(const QString& key);

} // namespace kivo
