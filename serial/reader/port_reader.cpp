#include "serial/reader/port_reader.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include "app/clocks.h"
#include "serial/reader/read_pause.h"
#include "serial/reader/reader_priority.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kivo {

namespace {

// The most one read takes: far more than the system buffers for a line.
constexpr qint64 READ_CHUNK_BYTES = 64 * 1024;
// A quiet line still wakes the reader this often, so that it frees what the
// window has taken (up to a paused backlog) rather than keeping it until the
// next byte arrives.
constexpr int QUIET_LINE_WAKE_MS = 1000;
// Rest after a wake-up that found nothing to read on a live line.
constexpr qint64 SPURIOUS_WAKE_PAUSE_US = 1000;

qint64 monotonic_us() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

} // namespace

PortReader::PortReader(int read_fd, std::shared_ptr<ReceiveQueue> queue, qint64 baud)
    : _fd(read_fd), _queue(std::move(queue)), _baud(baud) {
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        _wake_read = wake[0];
        _wake_write = wake[1];
    }
    _thread = std::thread([this] { run(); });
}

PortReader::~PortReader() {
    _stopping.store(true);
    _queue->stop();
    if (_wake_write >= 0)
        (void)!::write(_wake_write, "x", 1);
    if (_thread.joinable())
        _thread.join();
    for (int fd : {_fd, _wake_read, _wake_write})
        if (fd >= 0)
            ::close(fd);
}

bool PortReader::pause(qint64 timeout_us) {
    if (_stopping.load())
        return false;
    if (timeout_us <= 0)
        return true;
    // poll() counts in milliseconds; ppoll() takes the pause as it is.
    pollfd wake{_wake_read, POLLIN, 0};
    const timespec span{time_t(timeout_us / 1'000'000), long(timeout_us % 1'000'000) * 1000};
    ::ppoll(&wake, 1, &span, nullptr);
    return !_stopping.load();
}

std::optional<QString> line_hang_up_reason(int fd) {
    // A write that would wait (another thread writes to the line just now) is no failure.
    if (::write(fd, "", 0) < 0 && errno != EAGAIN && errno != EINTR)
        return qt_error_string(errno);
    pollfd descriptor{fd, POLLIN, 0};
    if (::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return qt_error_string(EIO);
    return std::nullopt;
}

std::optional<QString> PortReader::hang_up_reason(int read_errno) const {
    if (read_errno != 0 && read_errno != EAGAIN && read_errno != EINTR && read_errno != EIO)
        return qt_error_string(read_errno);
    // A read can come back empty while the line is fine (input discarded
    // between the poll and the read), and a hung-up line reads as end of file
    // with no error at all.
    return line_hang_up_reason(_fd);
}

void PortReader::run() {
    // On a busy machine a thread of normal priority can wait a scheduler tick
    // (4 ms) and more before it runs after its wake-up, longer than a
    // 12-Mbaud line takes to fill the system's buffer. Where the user may
    // (root, or a real-time limit as audio users have), the reader runs at
    // the lowest real-time priority; it never spins (read_pause.h), so it
    // cannot starve the rest. Elsewhere it stays at normal priority. A line
    // that shows itself far faster than its baud rate holds back instead of
    // losing data, and is read at normal priority (reader_priority.h).
    ReaderPriority priority;
    set_reader_realtime(priority.realtime());
    QByteArray buffer(READ_CHUNK_BYTES, Qt::Uninitialized);
    // When the last read ended: what the next one finds came in the time between.
    qint64 last_read_us = 0;
    // When a read last found the line full; 0 before any did.
    qint64 last_full_read_us = 0;
    for (;;) {
        _queue->release_taken();
        const qint64 room = _queue->wait_for_room();
        if (room <= 0 || _stopping.load())
            return;
        pollfd watched[2] = {{_fd, POLLIN, 0}, {_wake_read, POLLIN, 0}};
        if (::poll(watched, 2, QUIET_LINE_WAKE_MS) < 0) {
            if (errno == EINTR)
                continue;
            _queue->finish(qt_error_string(errno));
            return;
        }
        if (_stopping.load())
            return;
        const short revents = watched[0].revents;
        if (revents == 0)
            continue;
        const ssize_t got = ::read(_fd, buffer.data(), size_t(std::min(room, READ_CHUNK_BYTES)));
        if (got > 0) {
            const qint64 read_us = monotonic_us();
            const qint64 span_us = last_read_us > 0 ? read_us - last_read_us : 0;
            last_read_us = read_us;
            if (got >= READER_LINE_FULL_BYTES)
                last_full_read_us = read_us;
            const bool held_back = last_full_read_us > 0 && read_us - last_full_read_us <= READER_HELD_BACK_US;
            // One clock reading a read: the time each received line began.
            _queue->push(buffer.constData(), got, system_epoch_us());
            if (priority.count_read(got, read_us, _baud.load(), _frame_bits.load()))
                set_reader_realtime(priority.realtime());
            if (!pause(reader_pause_us(_baud.load(), _frame_bits.load(), got, span_us, held_back)))
                return;
            continue;
        }
        if (const std::optional<QString> gone = hang_up_reason(got == 0 ? 0 : errno)) {
            _queue->finish(*gone);
            return;
        }
        // Alive after all: a moment's rest, so that a line that keeps polling
        // as ready with nothing to read cannot spin this thread.
        if (!pause(SPURIOUS_WAKE_PAUSE_US))
            return;
    }
}

} // namespace kivo

#endif
