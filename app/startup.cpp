#include "app/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

namespace kivo {

std::optional<QString> create_data_folders(const AppDirs& dirs) {
    if (QDir().mkpath(dirs.record_dir) && QFileInfo(dirs.record_dir).isDir())
        return std::nullopt;
    // Name the first folder on the way that is not a folder, for a clear message.
    for (const QString& path : {dirs.real_dir, dirs.kivofiles_dir, dirs.record_dir}) {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            return QStringLiteral("%1 exists and is not a folder").arg(QDir::toNativeSeparators(path));
        if (!info.exists())
            return QStringLiteral("cannot create %1 (is %2 writable?)")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(info.absolutePath()));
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
