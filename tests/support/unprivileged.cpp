/*
 * Drops root in a child process between fork and exec, and prepares folders whose mode bits then
 * decide what that child may write.
 */
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::test {

namespace {
constexpr uid_t NOBODY = 65534;
} // namespace

void run_unprivileged(QProcess& process) {
    if (::geteuid() != 0)
        return;
    process.setChildProcessModifier([] {
        // Groups and gid go first, since after setuid the process no longer has the right to
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            ::_exit(CANNOT_DROP_ROOT);
    });
}

QString make_data_home(const QTemporaryDir& dir, bool writable) {
    const QString home = dir.filePath(QStringLiteral("data home"));
    if (!QDir().mkpath(home) || !set_mode(dir.path(), 0755) || !set_mode(home, writable ? 0777 : 0555))
        return {};
    return home;
}

bool set_mode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace kivo::test
