/*
 * Derives the program's directories from two roots, keeps them in one process-wide slot and holds
 * the fixed colour table. app_dirs() fills the slot on first use if it is still empty;
 * install_app_dirs() replaces whatever it holds.
 */
#include "app/constants.h"

#include "app/app_dir.h"

#include <QDir>

#include <optional>

namespace kivo {

AppDirs make_app_dirs(const QString& resource_dir, const QString& real_dir) {
    AppDirs dirs;
    dirs.app_dir = resource_dir;
    dirs.resource_dir = resource_dir;
    // An empty real_dir means a plain build: written files then go beside the resources. With
    // /opt/kivo as the root, recordings go to /opt/kivo/KivoFiles/Record. Only paths are built
    // here; no folder is created.
    dirs.real_dir = real_dir.isEmpty() ? resource_dir : real_dir;
    dirs.kivofiles_dir = QDir(dirs.real_dir).filePath(QStringLiteral("KivoFiles"));
    dirs.record_dir = QDir(dirs.kivofiles_dir).filePath(QStringLiteral("Record"));
    dirs.icon_dir = QDir(dirs.resource_dir).filePath(QStringLiteral("icons"));
    dirs.icon_url = QDir::toNativeSeparators(QDir(dirs.icon_dir).filePath(QStringLiteral("norviklogo.png")));
    return dirs;
}

namespace {
std::optional<AppDirs>& installed_dirs() {
    static std::optional<AppDirs> dirs;
    return dirs;
}
} // namespace

const AppDirs& app_dirs() {
    auto& dirs = installed_dirs();
    if (!dirs) {
        const AppDirChoice choice = _app_dir();
        dirs = make_app_dirs(choice.app_dir, choice.real_dir);
    }
    return *dirs;
}

// Assigns into the same slot, so a reference obtained earlier from app_dirs() shows the new paths,
// while strings copied from it keep the old ones.
void install_app_dirs(const AppDirs& dirs) {
    installed_dirs() = dirs;
}

const QHash<QString, QString>& PALETTE() {
    static const QHash<QString, QString> table{
        {QStringLiteral("bg_top"), QStringLiteral("#f0f7ff")},
        {QStringLiteral("bg_bot"), QStringLiteral("#e8f4ff")},
        {QStringLiteral("divider"), QStringLiteral("#d4edff")},
        {QStringLiteral("txt"), QStringLiteral("#1a1f2b")},
        {QStringLiteral("txt_sub"), QStringLiteral("#4a5f7f")},
        {QStringLiteral("blue_main"), QStringLiteral("#4a9eff")},
        {QStringLiteral("blue_light"), QStringLiteral("#6eb5ff")},
        {QStringLiteral("blue_dark"), QStringLiteral("#3d85d9")},
        {QStringLiteral("blue_accent"), QStringLiteral("#7ec8ff")},
        {QStringLiteral("danger"), QStringLiteral("#ff3b3b")},
        {QStringLiteral("success"), QStringLiteral("#00c853")},
        {QStringLiteral("success_hover"), QStringLiteral("#00b248")},
    };
    return table;
}

// An unknown key gives an empty string rather than an error.
QString palette_colour(const QString& key) {
    return PALETTE().value(key);
}

} // namespace kivo
