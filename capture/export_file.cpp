#include "capture/export_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kivo {

namespace {

QString reason_of(const QFileDevice& file) {
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

// Writes all bytes or reports why not. A short write carries no reason of its
// own, so the rest is offered again: that second attempt fails with the
// system's error (file too large, disk full).
bool write_all(QFileDevice& file, const QByteArray& bytes, QString& error) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            error = reason_of(file);
            return false;
        }
        done += written;
    }
    return true;
}

// Opens a target that is not a regular file for writing in place.
bool open_in_place(QFile& file, QString& error) {
#ifndef Q_OS_WIN
    // Opening a FIFO for writing waits until something reads it, for ever if
    // nothing does, and the window with it. Without waiting, the open fails
    // at once when there is no reader; the writes that follow may block as usual.
    struct stat info {};
    const QByteArray native = QFile::encodeName(file.fileName());
    if (::stat(native.constData(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = qt_error_string(errno);
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            error = reason_of(file);
            return false;
        }
        return true;
    }
#endif
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = reason_of(file);
        return false;
    }
    return true;
}

SaveResult write_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QString error;
    if (!open_in_place(file, error))
        return {false, error};
    if (!write_all(file, bytes, error))
        return {false, error};
    if (!file.flush())
        return {false, reason_of(file)};
    file.close();
    return {true, QString()};
}

// Rewrites a regular file where it stands: for a writable file in a folder
// where no new file can be made, so that it cannot be replaced whole. If the
// new content does not go in, the earlier content is put back (it fitted
// before), so that a failed export still leaves the earlier file as it was.
SaveResult rewrite_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return {false, reason_of(file)};
    const QByteArray earlier = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, reason_of(file)};
    QString error;
    if (file.seek(0) && file.resize(0) && write_all(file, bytes, error) && file.flush()) {
        file.close();
        return {true, QString()};
    }
    if (error.isEmpty())
        error = reason_of(file);
    file.unsetError();
    QString ignored;
    if (file.seek(0) && file.resize(0))
        write_all(file, earlier, ignored);
    file.close();
    return {false, error};
}

} // namespace

SaveResult write_export_file(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        return write_in_place(path, bytes);

    QSaveFile file(path);
    // Unbuffered: every write reaches the system at once, so a failure shows in
    // the write that caused it rather than in a later flush without a reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // No new file beside it: QSaveFile's own fallback would write in place
        // and leave a failed export's part behind instead of the earlier file.
        if (target.isFile() && target.isWritable())
            return rewrite_in_place(path, bytes);
        return {false, reason_of(file)};
    }
    QString error;
    if (!write_all(file, bytes, error)) {
        file.cancelWriting();
        return {false, error};
    }
    if (!file.flush()) {
        error = reason_of(file);
        file.cancelWriting();
        return {false, error};
    }
    if (!file.commit())
        return {false, reason_of(file)};
    return {true, QString()};
}

} // namespace kivo
