#include "app/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

namespace kivo {

namespace {

// For a folder the user cannot write to, such as a copy under /usr/bin: where
// the program can keep its data folder instead.
const QString UNWRITABLE_FOLDER_ADVICE = QStringLiteral(
    "The data folder KivoFiles lies beside the program, so the program must lie in a folder you "
    "can write to. Install it for your user with \"make install\" in its source folder (it goes "
    "into ~/.local), or copy it with its icons folder to a folder you can write to and run it "
    "from there.");

} // namespace

std::optional<QString> create_data_folders(const AppDirs& dirs) {
    if (QDir().mkpath(dirs.record_dir) && QFileInfo(dirs.record_dir).isDir())
        return std::nullopt;
    // Name the first folder on the way that is not a folder, for a clear message.
    for (const QString& path : {dirs.real_dir, dirs.kivofiles_dir, dirs.record_dir}) {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            return QStringLiteral("%1 exists and is not a folder").arg(QDir::toNativeSeparators(path));
        if (!info.exists())
            return QStringLiteral("cannot create %1 (is %2 writable?)\n%3")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(info.absolutePath()),
                     UNWRITABLE_FOLDER_ADVICE);
    }
    return QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(dirs.record_dir));
}

std::optional<QString> serial_library_problem() {
    const QMetaObject& meta = QSerialPort::staticMetaObject;
    if (QLatin1String(meta.className()) != QLatin1String("QSerialPort"))
        return QStringLiteral("Qt SerialPort reports an unexpected class (%1)")
            .arg(QLatin1String(meta.className()));
    QSerialPort probe;
    if (probe.isOpen())
        return QStringLiteral("a new Qt SerialPort object is already open");
    return std::nullopt;
}

} // namespace kivo
