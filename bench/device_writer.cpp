/*
 * Plays a serial device that writes a known byte stream to a pseudo-terminal from a forked child
 * process. The constructor makes two pipes and the child; start() sends one byte down the first
 * pipe, the child writes through run_device or the adapter model, and one Report comes back on the
 * second. wait_for_bytes_written() collects it, and only then do the getters hold the child's
 * figures. The bytes come from pattern_bytes, which depends on the stream position alone, so a
 * checker can make the same stream again.
 */
#include "bench/device_writer.h"

#include "support/adapter_model.h"

#include <QtGlobal>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kivo::bench {

namespace {

const QByteArray LINE = [] {
    QByteArray line;
    for (int i = 0; i < 80; ++i)
        line.append(char('!' + 1 + (i % 90))); // printable, never '[' first
    line[0] = 'L';
    return line + "\r\n";
}();

double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleep_until(double when) {
    const double left = when - now_seconds();
    if (left <= 0)
        return;
    timespec ts{time_t(left), long((left - double(time_t(left))) * 1e9)};
    nanosleep(&ts, nullptr);
}

// Writes everything, waiting while the pty buffer is full, until the
// deadline; logs when each part of the stream (from offset on) was written.
qint64 write_all(int fd, const QByteArray& bytes, double deadline, qint64 offset, WriteLog* log,
                 DeviceWait wait) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            if (log)
                log->add(offset + done, WriteLog::now_ns());
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        // The deadline is looked at only when a write took nothing, so while the line keeps taking
        // bytes the whole piece goes out, even past it.
        if (now_seconds() >= deadline)
            break;
        // A pseudo-terminal's master hears of freed room only when the line
        // was throttled. Looking again every millisecond finds room sooner: a
        // longer look capped a flat-out device near 64 KB per look (13 MB/s at
        // 5 ms). A poll() writer waits until it is told, at most until the deadline.
        const double left_ms = (deadline - now_seconds()) * 1e3;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, wait == DeviceWait::Poll ? int(std::clamp(left_ms, 1.0, 1000.0)) : 1);
    }
    return done;
}

qint64 run_device(int fd, Pattern pattern, double rate, double seconds, qint64 max_bytes, WriteLog* log,
                  DeviceWait wait) {
    // With a blocking descriptor, write() could sleep on a full line past the deadline.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const double start = now_seconds();
    const double end = start + seconds;
    qint64 sent = 0;
    if (pattern == Pattern::HexBursts) {
        // Bursts keep their own pace of 64 bytes every 20 ms, or 3200 bytes a second; rate and
        // max_bytes play no part. The extra 5 seconds give a slow reader time to take the last
        // bursts.
        for (double next = start; next < end; next += 0.020) {
            sleep_until(next);
            sent += write_all(fd, pattern_bytes(pattern, sent, 64), end + 5, sent, log, wait);
        }
        return sent;
    }
    // A piece is 5 ms worth of the rate, kept within 64 to 65536 bytes: 1000000 bytes a second
    // give 5000, while 9600 give 48, which is raised to 64.
    const qint64 piece = rate > 0 ? qBound(qint64(64), qint64(rate / 200), qint64(65536)) : 65536;
    while (now_seconds() < end && (max_bytes <= 0 || sent < max_bytes)) {
        // Waits until the bytes already sent are due, counted from the start, so time lost on a
        // full line is caught up later.
        if (rate > 0)
            sleep_until(start + double(sent) / rate);
        const qint64 size = max_bytes > 0 ? std::min(piece, max_bytes - sent) : piece;
        sent += write_all(fd, pattern_bytes(pattern, sent, size), end, sent, log, wait);
    }
    return sent;
}

double own_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

DeviceWait device_wait_from_name(const QString& name, bool* ok) {
    *ok = name == QLatin1String("poll") || name == QLatin1String("1ms");
    return name == QLatin1String("poll") ? DeviceWait::Poll : DeviceWait::EveryMillisecond;
}

QString device_wait_name(DeviceWait wait) {
    return wait == DeviceWait::Poll ? QStringLiteral("poll") : QStringLiteral("1ms");
}

Pattern pattern_from_name(const QString& name, bool* ok) {
    *ok = true;
    if (name == QLatin1String("ascii-lines"))
        return Pattern::AsciiLines;
    if (name == QLatin1String("ascii-nobreak"))
        return Pattern::AsciiNoBreaks;
    if (name == QLatin1String("hex-bursts"))
        return Pattern::HexBursts;
    if (name == QLatin1String("hex-stream"))
        return Pattern::HexContinuous;
    *ok = false;
    return Pattern::AsciiLines;
}

QString pattern_name(Pattern pattern) {
    switch (pattern) {
    case Pattern::AsciiLines:
        return QStringLiteral("ascii-lines");
    case Pattern::AsciiNoBreaks:
        return QStringLiteral("ascii-nobreak");
    case Pattern::HexBursts:
        return QStringLiteral("hex-bursts");
    case Pattern::HexContinuous:
        return QStringLiteral("hex-stream");
    }
    return {};
}

bool pattern_is_hex(Pattern pattern) {
    return pattern == Pattern::HexBursts || pattern == Pattern::HexContinuous;
}

// A part of the stream comes out the same however the stream is cut, so run_device can go on after
// a short write by asking from sent. In the hex patterns the step of 7 shares no factor with 256,
// so 256 bytes in a row hold each byte value once.
QByteArray pattern_bytes(Pattern pattern, qint64 offset, qint64 count) {
    QByteArray out(count, Qt::Uninitialized);
    char* data = out.data();
    switch (pattern) {
    case Pattern::AsciiLines:
        for (qint64 i = 0; i < count; ++i)
            data[i] = LINE[(offset + i) % LINE.size()];
        break;
    case Pattern::AsciiNoBreaks:
        for (qint64 i = 0; i < count; ++i)
            data[i] = char('a' + (offset + i) % 26);
        break;
    case Pattern::HexBursts:
    case Pattern::HexContinuous:
        for (qint64 i = 0; i < count; ++i)
            data[i] = char(((offset + i) * 7) & 0xFF);
        break;
    }
    return out;
}

DeviceWriter::DeviceWriter(int master_fd, Pattern pattern, double bytes_per_second, double seconds,
                           qint64 max_bytes, WriteLog* log, int adapter_slave_fd, DeviceWait wait) {
    int go[2];
    int report[2];
    if (::pipe(go) != 0 || ::pipe(report) != 0)
        qFatal("pipe failed");
    _child = ::fork();
    if (_child == 0) {
        ::close(go[1]);
        ::close(report[0]);
        char byte = 0;
        // Blocks until start(). The child has closed its own copy of the write end, so if the
        // parent goes away first the read gives 0 and the child exits instead of waiting for ever.
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(1);
        Report done;
        if (adapter_slave_fd >= 0) {
            ::fcntl(master_fd, F_SETFL, ::fcntl(master_fd, F_GETFL) | O_NONBLOCK);
            const test::AdapterFeedResult fed = test::feed_through_adapter(
                master_fd, adapter_slave_fd,
                [pattern](qint64 offset, qint64 count) { return pattern_bytes(pattern, offset, count); },
                bytes_per_second, seconds, max_bytes, nullptr,
                [log](qint64 end) {
                    if (log)
                        log->add(end, WriteLog::now_ns());
                });
            // Filled by position, so the order of the fields in Report matters here.
            done = {fed.sent, fed.dropped, fed.throttles, fed.late_max_ms};
        } else {
            done.written = run_device(master_fd, pattern, bytes_per_second, seconds, max_bytes, log, wait);
        }
        done.cpu_seconds = own_cpu_seconds();
        // The report travels as raw bytes, as both ends are the same program. _exit() skips the
        // exit handlers and buffered output that the fork copied from the parent.
        if (::write(report[1], &done, sizeof done) != sizeof done)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(report[1]);
    _go_fd = go[1];
    _report_fd = report[0];
}

DeviceWriter::~DeviceWriter() {
    // Once the report is collected the child has been reaped and its process number may belong to
    // another process, so it must not be signalled. waitpid() after the kill leaves no zombie.
    if (_child > 0 && _written < 0) {
        ::kill(_child, SIGKILL);
        ::waitpid(_child, nullptr, 0);
    }
    if (_go_fd >= 0)
        ::close(_go_fd);
    if (_report_fd >= 0)
        ::close(_report_fd);
}

void DeviceWriter::start() {
    const char byte = 1;
    if (::write(_go_fd, &byte, 1) != 1)
        qFatal("cannot start the device writer");
}

bool DeviceWriter::finished() {
    if (_written >= 0)
        return true;
    pollfd p{_report_fd, POLLIN, 0};
    // Also true when the child ended without a report, as the closed pipe wakes poll() too.
    return ::poll(&p, 1, 0) > 0;
}

// Needs start() first, or the read waits for ever. A report that does not arrive whole counts as
// zeros; the result is kept, so later calls return at once.
qint64 DeviceWriter::wait_for_bytes_written() {
    if (_written >= 0)
        return _written;
    if (::read(_report_fd, &_report, sizeof _report) != sizeof _report)
        _report = {};
    ::waitpid(_child, nullptr, 0);
    _written = _report.written;
    return _written;
}

} // namespace kivo::bench
