#include "capture/export_file.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

#ifndef Q_OS_WIN
// The longest single wait on a pipe or device that takes no data, after which
// the export looks at the clock again.
constexpr int WAIT_SLICE_MS = 30;

QString stalled_reason(int stall_ms) {
    return QStringLiteral("The target took no data for %1 s").arg(stall_ms / 1000.0);
}

// Writes a target that is not a regular file (a FIFO, a device) where it
// stands. The descriptor never blocks: opening a FIFO that nobody reads fails
// at once instead of waiting for a reader for ever, and a reader that stops
// reading holds the export at most wait.stall_ms, waiting in short slices
// through wait.wait_writable. A reader that has gone fails the write with EPIPE.
SaveResult write_in_place(const QString& path, const QByteArray& bytes, const ExportWait& wait) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {false, qt_error_string(errno)};

    QElapsedTimer since_progress;
    since_progress.start();
    qint64 done = 0;
    SaveResult result{true, QString()};
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0) {
            done += written;
            since_progress.restart();
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            result = {false, qt_error_string(errno)};
            break;
        }
        const qint64 left = wait.stall_ms - since_progress.elapsed();
        if (left <= 0) {
            result = {false, stalled_reason(wait.stall_ms)};
            break;
        }
        const int slice = int(std::min<qint64>(left, WAIT_SLICE_MS));
        if (wait.wait_writable) {
            wait.wait_writable(fd, slice);
        } else {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, slice);
        }
    }
    if (::close(fd) != 0 && result.ok)
        result = {false, qt_error_string(errno)};
    return result;
}
#else
SaveResult write_in_place(const QString& path, const QByteArray& bytes, const ExportWait&) {
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, reason_of(file)};
    if (!write_all(file, bytes, error))
        return {false, error};
    if (!file.flush())
        return {false, reason_of(file)};
    file.close();
    return {true, QString()};
}
#endif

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

void wait_writable_answering(int descriptor, int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    bool ready = false;
    QEventLoop loop;
    QSocketNotifier writable(qintptr(descriptor), QSocketNotifier::Write);
    QObject::connect(&writable, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
#ifndef Q_OS_WIN
    // Once the application is quitting (its window closed meanwhile) no event loop
    // runs any more; the rest of the wait is a plain one rather than a busy loop.
    const qint64 left = milliseconds - waited.elapsed();
    if (!ready && left > 0) {
        pollfd target{descriptor, POLLOUT, 0};
        ::poll(&target, 1, int(left));
    }
#endif
}

SaveResult write_export_file(const QString& path, const QByteArray& bytes, const ExportWait& wait) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        return write_in_place(path, bytes, wait);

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
