/*
 * Finds the running executable through the platform's own lookup, takes its directory and lets
 * choose_app_dir decide from the path's ending and the disk where resources lie. Nothing is cached
 * here, so each call looks again.
 */
#include "app/app_dir.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif

namespace kivo {

namespace {

// The running executable's absolute path with links resolved, found without
// an application object (the folders are made before one exists).
QString executable_path() {
#if defined(Q_OS_WIN)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return QFileInfo(QString::fromWCharArray(buffer, int(length))).canonicalFilePath();
#elif defined(Q_OS_MACOS)
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    if (_NSGetExecutablePath(buffer, &size) != 0)
        return {};
    return QFileInfo(QString::fromUtf8(buffer)).canonicalFilePath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

} // namespace

AppDirChoice choose_app_dir(const QString& executable_dir) {
    const QString dir = QDir::cleanPath(executable_dir);
    const QDir exe(dir);
    if (dir.endsWith(QStringLiteral(".app/Contents/MacOS"))) {
        const QString resources = QDir::cleanPath(exe.filePath(QStringLiteral("../Resources")));
        // A bundle path without a Resources folder on disk counts as a plain build, with real_dir
        // left empty.
        if (QFileInfo(resources).isDir())
            return {resources, dir};
    }
    return {dir, QString()};
}

AppDirChoice _app_dir() {
    const QString path = executable_path();
    // canonicalFilePath() is empty for a path that does not exist, so that case and a failed
    // lookup both fall back to the current directory.
    const QString dir = path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absolutePath();
    return choose_app_dir(dir);
}

} // namespace kivo
