/*
 * Opens a raw pseudo-terminal pair and plays the device on its master side. The master is
 * non-blocking, so the calls here either do their own waiting with poll and a deadline or return
 * at once. A master of -1 means no device: the loops end on it, both after a failed open and after
 * close_master().
 */
#include "support/pty_device.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kivo::test {

PtyDevice::PtyDevice() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_path_ = QString::fromLocal8Bit(name);
}

PtyDevice::~PtyDevice() {
    close_master();
    if (slave_ >= 0)
        ::close(slave_);
}

// The 5 seconds cover the whole call and are checked only when the line takes nothing. On false,
// part of the bytes may already be sent.
bool PtyDevice::write(const QByteArray& bytes) {
    qsizetype done = 0;
    const QDeadlineTimer deadline(5000);
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        pollfd descriptor{master_, POLLOUT, 0};
        ::poll(&descriptor, 1, 10);
    }
    return done == bytes.size();
}

qsizetype PtyDevice::write_available(const QByteArray& bytes) {
    qsizetype done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QByteArray PtyDevice::read(int timeout_ms, qsizetype expected) {
    QByteArray received;
    const QDeadlineTimer deadline(timeout_ms);
    const qsizetype wanted = expected > 0 ? expected : 1;
    char buffer[4096];
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        // Looked at only once nothing more is ready, so a read drains the line and may return more
        // than expected.
        if (received.size() >= wanted || deadline.hasExpired())
            break;
        pollfd descriptor{master_, POLLIN, 0};
        ::poll(&descriptor, 1, int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 20))));
    }
    return received;
}

// -1 means the line cannot be asked, as opposed to 0 for nothing waiting.
int PtyDevice::waiting_in_line() const {
    int waiting = 0;
    return slave_ >= 0 && ::ioctl(slave_, FIONREAD, &waiting) == 0 ? waiting : -1;
}

void PtyDevice::close_master() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

} // namespace kivo::test
