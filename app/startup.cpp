/*
 * Settles where the data folders go and checks what the program needs before its window can open.
 * Folder problems travel as text: creating the folders yields a reason or nothing, and the choice
 * between the two places joins those reasons into one message. The display check tells whether the
 * message box can be used at all.
 */
#include "app/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSerialPort>

namespace kivo {

namespace {

// For when neither place works, such as a system-wide copy run with no writable home.
const QString NO_WRITABLE_FOLDER_ADVICE = QStringLiteral(
    "The data folder KivoFiles lies beside the program or, where the program's folder cannot be "
    "written to, in your own data folder. One of the two must be a folder you can write to.");

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The first path on the way to RECORD_DIR that exists but is not a folder.
std::optional<QString> file_in_the_way(const AppDirs& dirs) {
    // Goes from the outermost folder inwards; a path that does not exist yet is not in the way.
    for (const QString& path : {dirs.real_dir, dirs.kivofiles_dir, dirs.record_dir}) {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            return path;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> create_data_folders(const AppDirs& dirs) {
    if (const auto blocked = file_in_the_way(dirs))
        return QStringLiteral("%1 exists and is not a folder").arg(native(*blocked));
    // The result is not needed, because the loop below looks at what is really there.
    QDir().mkpath(dirs.record_dir);
    // Name the first folder on the way that is missing or closed, for a clear message.
    for (const QString& path : {dirs.real_dir, dirs.kivofiles_dir, dirs.record_dir}) {
        const QFileInfo info(path);
        // If /opt/app/KivoFiles could not be made, the message names it and asks whether /opt/app
        // is writable.
        if (!info.isDir())
            return QStringLiteral("cannot create %1 (is %2 writable?)")
                .arg(native(path), native(info.absolutePath()));
        // real_dir itself may be read-only, as long as the two folders inside it already exist and
        // can be written to.
        if (path != dirs.real_dir && !info.isWritable())
            return QStringLiteral("%1 is not writable").arg(native(path));
    }
    return std::nullopt;
}

DataFolderChoice settle_data_folders(const AppDirs& beside, const QString& user_data_dir) {
    const auto problem_beside = create_data_folders(beside);
    if (!problem_beside)
        return {beside, QString()};
    // Asked again because the reason above is only text and does not tell a blocking file from a
    // folder that cannot be written to.
    if (file_in_the_way(beside))
        return {beside, *problem_beside};

    const QString fallback_failure = QStringLiteral("%1\nnor in your data folder: %2\n%3");
    if (user_data_dir.isEmpty())
        return {beside, fallback_failure.arg(*problem_beside, QStringLiteral("it is unknown"),
                                             NO_WRITABLE_FOLDER_ADVICE)};
    // Only the data moves; the resources are still taken from beside the program.
    const AppDirs in_user_data = make_app_dirs(beside.resource_dir, user_data_dir);
    if (const auto problem = create_data_folders(in_user_data))
        return {beside, fallback_failure.arg(*problem_beside, *problem, NO_WRITABLE_FOLDER_ADVICE)};
    return {in_user_data, QString()};
}

bool display_available(const QProcessEnvironment& env) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(env);
    return true;
#else
    // One non-empty variable is enough, and one that is set but empty counts as absent.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!env.value(QLatin1String(name)).isEmpty())
            return true;
    }
    return false;
#endif
}

void show_startup_failure(const QString& text) {
    QMessageBox box(QMessageBox::Critical, APP_TITLE, text, QMessageBox::Ok);
    box.exec();
}

std::optional<QString> serial_library_problem() {
    const QMetaObject& meta = QSerialPort::staticMetaObject;
    if (QLatin1String(meta.className()) != QLatin1String("QSerialPort"))
        return QStringLiteral("Qt SerialPort reports an unexpected class (%1)")
            .arg(QLatin1String(meta.className()));
    // A port object made without a name opens no device, so this check touches no hardware.
    QSerialPort probe;
    if (probe.isOpen())
        return QStringLiteral("a new Qt SerialPort object is already open");
    return std::nullopt;
}

} // namespace kivo
