#include "serial/qt_serial_port.h"

#include "serial/send_wait.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <cerrno>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kivo {

namespace {

constexpr int WRITE_TIMEOUT_MS = 200;
// Bound on how much one bytes_waiting() call pulls from the driver (32 KB per
// round), so a device that never stops talking cannot hold the GUI thread.
constexpr int MAX_PULL_ROUNDS = 64;
// What is already buffered that makes pulling from the driver needless: the
// reader takes at most a few hundred kilobytes at a time.
constexpr qint64 PULL_BELOW_BYTES = 1024 * 1024;
// A read that found at most this much waiting lets what arrives until the
// next read wait in the driver (see hold_until_next_read): 16 KB in 80 ms is
// about 200 KB/s, a 2 Mbaud line kept busy.
constexpr qint64 HOLD_BELOW_BYTES = 16 * 1024;
// What the port holds for the reader until the window sets its own limit.
constexpr qint64 READ_BUFFER_BYTES = 64 * 1024 * 1024;

QString system_error_text(int code) {
    return qt_error_string(code);
}

QSerialPort::DataBits to_qt_data_bits(int bits) {
    switch (bits) {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::Parity to_qt_parity(Parity parity) {
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits to_qt_stop_bits(StopBits stop_bits) {
    switch (stop_bits) {
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

} // namespace

// The production port: Qt SerialPort, polled from the GUI thread.
//
// Qt fills its read buffer from the event loop, and once the device is gone it
// reports the read failure over and over, as fast as the loop spins, with an
// error text left over from some earlier call. This class therefore shuts the
// port on the first such report, keeps a text that names the real cause, gives
// out what was received before, and then fails every operation with that text.
class QtSerialPort final : public SerialPort {
public:
    QtSerialPort() {
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this](QSerialPort::SerialPortError error) { on_error(error); });
    }

    bool open(const QString& name, qint32 baud) override {
        port_.setPortName(name);
        port_.setReadBufferSize(READ_BUFFER_BYTES);
        if (!port_.setBaudRate(baud) || !port_.setFlowControl(QSerialPort::NoFlowControl))
            return fail();
        if (!port_.open(QIODevice::ReadWrite))
            return fail();
        lost_error_.clear();
        last_words_.clear();
        return true;
    }

    bool set_dtr(bool asserted) override {
        return usable() && (port_.setDataTerminalReady(asserted) || fail());
    }

    bool set_rts(bool asserted) override { return usable() && (port_.setRequestToSend(asserted) || fail()); }

    bool discard_input() override {
        last_words_.clear();
        return usable() && (port_.clear(QSerialPort::Input) || fail());
    }

    std::optional<qint64> bytes_waiting() override {
        release_hold();
        if (usable() && port_.bytesAvailable() < PULL_BELOW_BYTES)
            pull_from_driver();
        if (!last_words_.isEmpty())
            return last_words_.size();
        if (!usable())
            return std::nullopt;
        return port_.bytesAvailable();
    }

    std::optional<QByteArray> read(qint64 max_bytes) override {
        release_hold();
        if (usable() && port_.bytesAvailable() < max_bytes)
            pull_from_driver();
        if (!last_words_.isEmpty()) {
            const QByteArray chunk = last_words_.left(max_bytes);
            last_words_.remove(0, chunk.size());
            return chunk;
        }
        if (!usable())
            return std::nullopt;
        const qint64 waiting = port_.bytesAvailable();
        const QByteArray chunk = port_.read(max_bytes);
        if (waiting <= HOLD_BELOW_BYTES)
            hold_until_next_read();
        return chunk;
    }

    std::optional<qint64> write(const QByteArray& bytes) override {
        if (!usable())
            return std::nullopt;
        if (bytes.isEmpty())
            return 0;
        if (port_.write(bytes) != bytes.size()) {
            fail();
            return std::nullopt;
        }
        // Qt only queues the bytes; they reach the driver while we wait here.
        const QDeadlineTimer deadline(WRITE_TIMEOUT_MS);
        while (port_.bytesToWrite() > 0) {
            if (!usable())
                return std::nullopt;
            if (deadline.hasExpired() || !port_.waitForBytesWritten(int(deadline.remainingTime()))) {
                if (!usable())
                    return std::nullopt;
                if (port_.bytesToWrite() == 0)
                    break;
                const bool timed_out = deadline.hasExpired() || port_.error() == QSerialPort::TimeoutError ||
                                       port_.error() == QSerialPort::NoError;
                error_ = timed_out ? QSerialPort::tr("Operation timed out") : port_.errorString();
                // A failed send must not trickle out later behind the user's back.
                port_.clear(QSerialPort::Output);
                port_.clearError();
                return std::nullopt;
            }
        }
        return bytes.size();
    }

    bool flush(qint64 timeout_ms) override {
        if (!usable())
            return false;
        // The wait ends when the driver's output queue is empty; what sits in
        // the adapter's own small buffer by then leaves on its own. A blocking
        // drain (tcdrain, FlushFileBuffers) could not be bounded.
        switch (wait_for_empty_queue([this] { return output_queued(); }, timeout_ms)) {
        case QueueWait::Empty:
            return true;
        case QueueWait::Failed:
            return false;
        case QueueWait::TimedOut:
            break;
        }
        error_ = QSerialPort::tr("Operation timed out");
        // A failed send must not trickle out later behind the user's back, and
        // closing a port with output stuck in it would wait for it.
        port_.clear(QSerialPort::Output);
        port_.clearError();
        return false;
    }

    void set_read_buffer_limit(qint64 bytes) override {
        limit_ = bytes;
        port_.setReadBufferSize(bytes);
    }

    void close() override {
        if (port_.isOpen())
            port_.close();
        port_.clearError();
    }

    bool set_baud_rate(qint32 baud) override { return usable() && (port_.setBaudRate(baud) || fail()); }

    bool set_data_bits(int bits) override {
        return usable() && (port_.setDataBits(to_qt_data_bits(bits)) || fail());
    }

    bool set_parity(Parity parity) override {
        return usable() && (port_.setParity(to_qt_parity(parity)) || fail());
    }

    bool set_stop_bits(StopBits stop_bits) override {
        return usable() && (port_.setStopBits(to_qt_stop_bits(stop_bits)) || fail());
    }

    QString error() const override { return error_; }

private:
    // Records the library's text for the failed call and clears the port's error
    // state, so a tolerated failure is not mistaken later for a read failure.
    bool fail() {
        error_ = port_.errorString();
        port_.clearError();
        return false;
    }

    // Whether the port can be used; if not, error() says why.
    bool usable() {
        if (!lost_error_.isEmpty()) {
            error_ = lost_error_;
            return false;
        }
        if (!port_.isOpen()) {
            error_ = QSerialPort::tr("Device is not open");
            return false;
        }
        return true;
    }

    // Bytes the driver still holds for sending, or empty (error() set) on failure.
    std::optional<qint64> output_queued() {
        if (!usable())
            return std::nullopt;
#ifdef Q_OS_WIN
        COMSTAT status{};
        DWORD errors = 0;
        if (!ClearCommError(reinterpret_cast<HANDLE>(port_.handle()), &errors, &status)) {
            error_ = system_error_text(int(GetLastError()));
            return std::nullopt;
        }
        return qint64(status.cbOutQue);
#else
        int queued = 0;
        if (::ioctl(int(port_.handle()), TIOCOUTQ, &queued) != 0) {
            error_ = system_error_text(errno);
            return std::nullopt;
        }
        return qint64(queued);
#endif
    }

    // Qt takes data from the driver as soon as any arrives, which wakes the
    // window every time: hundreds of times a second on a busy line, a point
    // and a half of a core at 92 KB/s in small writes (measured). Between two
    // reads the data can as well wait in the driver: a buffer limit at what
    // Qt holds stops it at the first arrival, and the next read (or count)
    // takes everything waiting at once. Only a line that brought little
    // since the last read is held (HOLD_BELOW_BYTES): what it brings until the
    // next read, 80 ms later, stays far within what the system buffers for a
    // serial line (64 KB on Linux), and a fast line keeps being drained as
    // it arrives, so that a device without flow control never has to wait.
    // A new limit from the window (a pause) ends the hold, so a paused port
    // keeps taking data.
    void hold_until_next_read() {
        if (port_.isOpen())
            port_.setReadBufferSize(std::max<qint64>(1, std::min(limit_, port_.bytesAvailable())));
    }
    void release_hold() {
        port_.setReadBufferSize(limit_);
    }

    // Moves what the driver already holds into Qt's buffer without waiting, so
    // the count reported is what is really there and a vanished device shows
    // up at this call rather than at some later turn of the event loop.
    void pull_from_driver() {
#ifdef Q_OS_WIN
        if (!port_.waitForReadyRead(0) && lost_error_.isEmpty())
            port_.clearError();
#else
        for (int round = 0; round < MAX_PULL_ROUNDS && lost_error_.isEmpty(); ++round) {
            pollfd descriptor{int(port_.handle()), POLLIN, 0};
            if (::poll(&descriptor, 1, 0) <= 0 || descriptor.revents == 0)
                break;
            if (!port_.waitForReadyRead(0)) {
                if (lost_error_.isEmpty())
                    port_.clearError();
                break;
            }
        }
#endif
    }

    void on_error(QSerialPort::SerialPortError error) {
        if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !port_.isOpen() ||
            !lost_error_.isEmpty())
            return;
        // A read can also come back empty while the device is fine, when a
        // busy stream is drained between the readiness check and the read.
        const std::optional<QString> gone = hang_up_reason();
        if (!gone) {
            port_.clearError();
            return;
        }
        lost_error_ = *gone;
        // Closing empties Qt's buffer; what the device sent before it went is kept.
        last_words_ = port_.readAll();
        port_.close();
        port_.clearError();
    }

    // Why the line is gone, or nothing while it is alive. The driver reports a
    // hang-up on poll, or refuses even a write of nothing. Qt's own text for a
    // failed read is whatever errno held before, often from an unrelated call,
    // and a hung-up tty reads as end of file with no error at all, so the
    // reason is the refused write's, or the system's text for EIO.
    std::optional<QString> hang_up_reason() {
#ifdef Q_OS_WIN
        return port_.errorString();
#else
        const int fd = int(port_.handle());
        if (::write(fd, "", 0) < 0)
            return system_error_text(errno);
        pollfd descriptor{fd, POLLIN, 0};
        if (::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return system_error_text(EIO);
        return std::nullopt;
#endif
    }

    QSerialPort port_;
    QString error_;
    // Set once the device has gone away; the port is closed by then.
    QString lost_error_;
    // Bytes received before the device went away and not read yet: they are
    // still given out before reads fail.
    QByteArray last_words_;
    // What the window lets the port hold for it.
    qint64 limit_ = READ_BUFFER_BYTES;
};

std::unique_ptr<SerialPort> make_qt_serial_port() {
    return std::make_unique<QtSerialPort>();
}

} // namespace kivo
