#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace kivo::test {

// The exit status of a started program whose child side could not give up root.
inline constexpr int CANNOT_DROP_ROOT = 99;

// Makes process run as an unprivileged user (nobody) when the test runs as root, who
// writes anywhere: folders closed to others then stay closed to the program too.
void run_unprivileged(QProcess& process);

// A data home (for XDG_DATA_HOME) in dir that the unprivileged user can write to, or with
// writable false cannot; dir is opened to others so that the user reaches it.
QString make_data_home(const QTemporaryDir& dir, bool writable);

// chmod on a path; true when it worked.
bool set_mode(const QString& path, mode_t mode);

} // namespace kivo::test
