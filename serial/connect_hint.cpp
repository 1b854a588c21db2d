#include "serial/connect_hint.h"

#include <cerrno>

namespace kivo {

namespace {

// Appended below the failure text, after a blank line.
const QString DIALOUT_HINT =
    QStringLiteral("\n\nOpening a serial port needs membership of the dialout group. Run\n"
                   "sudo usermod -aG dialout $USER\n"
                   "then log out and in again.");

// Qt SerialPort reports a refused open(2) with the C library's text for EACCES,
// which follows the locale; the English text is checked as well. Its "Permission
// error while locking the device" means another program holds the port, so it
// gets no hint.
bool is_permission_denied(const QString& error) {
    return error.contains(qt_error_string(EACCES), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive);
}

} // namespace

QString connect_failure_hint(const QString& error) {
#ifdef Q_OS_LINUX
    if (is_permission_denied(error))
        return DIALOUT_HINT;
#else
    Q_UNUSED(error);
#endif
    return {};
}

} // namespace kivo
