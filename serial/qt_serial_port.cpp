#include "serial/qt_serial_port.h"

#include "serial/reader/port_reader.h"
#include "serial/reader/read_pause.h"
#include "serial/reader/receive_queue.h"
#include "serial/reader/window_thread_slice.h"
#include "serial/send_wait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

#include <cerrno>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace kivo {

namespace {

constexpr int WRITE_TIMEOUT_MS = 200;
// What the port holds for the window until the window sets its own limit.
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

// The production port on top of Qt SerialPort.
//
// On Unix the line is read by a PortReader, a thread of its own, into a
// ReceiveQueue that the window takes its slices from: the system's receive
// buffer (4,096 bytes on Linux) is drained however long the window is busy,
// so adapters without flow control lose nothing. Qt opens the line for
// writing only, so that its own read notifier never exists to race the
// thread; it still locks the port, puts it in raw mode and applies every line
// setting. Writes go to Qt's descriptor directly, since Qt's wait for a write
// would also read.
//
// On Windows Qt reads the port itself: its overlapped reads keep taking data
// from the driver while the window is busy, into a buffer as large as the
// window allows. Once the device is gone Qt reports the read failure over and
// over, with an error text left over from some earlier call, so the port shuts
// on the first such report, keeps a text that names the cause, gives out what
// was received before, and then fails every operation with that text.
class QtSerialPort final : public SerialPort {
public:
    QtSerialPort() {
#ifdef Q_OS_WIN
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this](QSerialPort::SerialPortError error) { on_error(error); });
#endif
    }

    ~QtSerialPort() override {
        close();
    }

    bool open(const QString& name, qint32 baud) override {
        close();
        port_.setPortName(name);
        if (!port_.setBaudRate(baud) || !port_.setFlowControl(QSerialPort::NoFlowControl))
            return fail();
        lost_error_.clear();
#ifdef Q_OS_WIN
        port_.setReadBufferSize(limit_);
        if (!port_.open(QIODevice::ReadWrite))
            return fail();
        last_words_.clear();
#else
        if (!port_.open(QIODevice::WriteOnly))
            return fail();
        const int read_fd = open_read_descriptor();
        if (read_fd < 0) {
            error_ = system_error_text(errno);
            port_.close();
            port_.clearError();
            return false;
        }
        keep_receiver_on();
        data_bits_ = 8;
        parity_ = Parity::None;
        stop_bits_ = StopBits::One;
        queue_->clear();
        queue_->restart();
        reader_ = std::make_unique<PortReader>(read_fd, queue_, baud);
        let_short_wakeups_preempt_this_thread();
#endif
        return true;
    }

    bool set_dtr(bool asserted) override {
        return usable() && (port_.setDataTerminalReady(asserted) || fail());
    }

    bool set_rts(bool asserted) override {
        return usable() && (port_.setRequestToSend(asserted) || fail());
    }

    bool discard_input() override {
#ifdef Q_OS_WIN
        last_words_.clear();
#endif
        if (!usable())
            return false;
        const bool cleared = port_.clear(QSerialPort::Input) || fail();
#ifndef Q_OS_WIN
        queue_->clear();
#endif
        return cleared;
    }

    std::optional<qint64> bytes_waiting() override {
#ifdef Q_OS_WIN
        if (usable())
            pull_from_driver();
        if (!last_words_.isEmpty())
            return last_words_.size();
        if (!usable())
            return std::nullopt;
        return port_.bytesAvailable();
#else
        if (!lost_error_.isEmpty() || !port_.isOpen())
            return usable() ? std::optional<qint64>(0) : std::nullopt;
        // The reason first: once it is set, nothing more is pushed, so what
        // the queue holds then is all there is.
        const std::optional<QString> gone = queue_->end_reason();
        if (const qint64 queued = queue_->size(); queued > 0)
            return queued;
        if (gone) {
            lose_line(*gone);
            return std::nullopt;
        }
        // The thread notices a hang-up at its next wake-up; a count asked
        // for right after it must not report a live, quiet line.
        if (const std::optional<QString> hung_up = line_hang_up_reason(int(port_.handle()))) {
            reader_.reset(); // what it took before the hang-up is in the queue now
            queue_->finish(*hung_up);
            return bytes_waiting();
        }
        return 0;
#endif
    }

    std::optional<QByteArray> read(qint64 max_bytes) override {
#ifdef Q_OS_WIN
        if (usable() && port_.bytesAvailable() < max_bytes)
            pull_from_driver();
        if (!last_words_.isEmpty()) {
            const QByteArray chunk = last_words_.left(max_bytes);
            last_words_.remove(0, chunk.size());
            return chunk;
        }
        if (!usable())
            return std::nullopt;
        return port_.read(max_bytes);
#else
        return take_from_queue(max_bytes, nullptr);
#endif
    }

#ifndef Q_OS_WIN
    // The reader thread noted when it read each chunk; on Windows Qt reads the
    // port, and the time of the call stands in.
    std::optional<QByteArray> read_timed(qint64 max_bytes, QList<ReadTime>& times) override {
        return take_from_queue(max_bytes, &times);
    }
#endif

    std::optional<qint64> write(const QByteArray& bytes) override {
        if (!usable())
            return std::nullopt;
        if (bytes.isEmpty())
            return 0;
#ifdef Q_OS_WIN
        return write_through_qt(bytes);
#else
        return write_to_line(bytes);
#endif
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
#ifdef Q_OS_WIN
        limit_ = bytes;
        port_.setReadBufferSize(bytes);
#else
        queue_->set_limit(bytes);
#endif
    }

    std::optional<ReceiveLoss> receive_loss() override {
        if (!usable())
            return std::nullopt;
#ifdef Q_OS_WIN
        COMSTAT status{};
        DWORD errors = 0;
        if (!ClearCommError(reinterpret_cast<HANDLE>(port_.handle()), &errors, &status))
            return std::nullopt;
        if (errors & (CE_OVERRUN | CE_RXOVER))
            ++uncounted_losses_;
        return ReceiveLoss{0, uncounted_losses_};
#else
        // Drivers that count overruns (real UARTs, USB adapters) answer;
        // a pseudo-terminal cannot count and says nothing.
        serial_icounter_struct counts{};
        if (::ioctl(int(port_.handle()), TIOCGICOUNT, &counts) != 0)
            return std::nullopt;
        return ReceiveLoss{qint64(counts.overrun) + qint64(counts.buf_overrun), 0};
#endif
    }

    void close() override {
#ifndef Q_OS_WIN
        // The thread ends (and closes its descriptor) before the line does.
        reader_.reset();
        queue_->clear();
        queue_->release_taken();
#endif
        if (port_.isOpen())
            port_.close();
        port_.clearError();
    }

    bool set_baud_rate(qint32 baud) override {
        if (!usable() || !(port_.setBaudRate(baud) || fail()))
            return false;
#ifndef Q_OS_WIN
        if (reader_)
            reader_->set_baud(baud);
#endif
        return line_changed();
    }

    bool set_data_bits(int bits) override {
        if (!usable() || !(port_.setDataBits(to_qt_data_bits(bits)) || fail()))
            return false;
        data_bits_ = bits;
        return line_changed();
    }

    bool set_parity(Parity parity) override {
        if (!usable() || !(port_.setParity(to_qt_parity(parity)) || fail()))
            return false;
        parity_ = parity;
        return line_changed();
    }

    bool set_stop_bits(StopBits stop_bits) override {
        if (!usable() || !(port_.setStopBits(to_qt_stop_bits(stop_bits)) || fail()))
            return false;
        stop_bits_ = stop_bits;
        return line_changed();
    }

    std::optional<ModemLines> modem_lines() override {
        if (!lost_error_.isEmpty() || !port_.isOpen())
            return std::nullopt;
#ifdef Q_OS_WIN
        const QSerialPort::PinoutSignals pins = port_.pinoutSignals();
        if (port_.error() != QSerialPort::NoError) {
            port_.clearError();
            return std::nullopt;
        }
        return ModemLines{pins.testFlag(QSerialPort::DataTerminalReadySignal),
                          pins.testFlag(QSerialPort::RequestToSendSignal),
                          pins.testFlag(QSerialPort::ClearToSendSignal),
                          pins.testFlag(QSerialPort::DataSetReadySignal),
                          pins.testFlag(QSerialPort::DataCarrierDetectSignal),
                          pins.testFlag(QSerialPort::RingIndicatorSignal)};
#else
        // Asked directly, so that a line without modem bits leaves no error in Qt.
        int bits = 0;
        if (::ioctl(int(port_.handle()), TIOCMGET, &bits) != 0)
            return std::nullopt;
        return ModemLines{bool(bits & TIOCM_DTR), bool(bits & TIOCM_RTS), bool(bits & TIOCM_CTS),
                          bool(bits & TIOCM_DSR), bool(bits & TIOCM_CAR), bool(bits & TIOCM_RNG)};
#endif
    }

    QString error() const override {
        return error_;
    }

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
        if (errors & (CE_OVERRUN | CE_RXOVER))
            ++uncounted_losses_;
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

#ifdef Q_OS_WIN
    // Qt only queues the bytes; they reach the driver while we wait here.
    std::optional<qint64> write_through_qt(const QByteArray& bytes) {
        if (port_.write(bytes) != bytes.size()) {
            fail();
            return std::nullopt;
        }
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

    // Moves what the driver already holds into Qt's buffer without waiting, so
    // the count reported is what is really there and a vanished device shows
    // up at this call rather than at some later turn of the event loop.
    void pull_from_driver() {
        if (!port_.waitForReadyRead(0) && lost_error_.isEmpty())
            port_.clearError();
    }

    void on_error(QSerialPort::SerialPortError error) {
        if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !port_.isOpen() ||
            !lost_error_.isEmpty())
            return;
        lost_error_ = port_.errorString();
        // Closing empties Qt's buffer; what the device sent before it went is kept.
        last_words_ = port_.readAll();
        port_.close();
        port_.clearError();
    }
#else
    // Hands the bytes to the driver within the write time-out.
    std::optional<qint64> write_to_line(const QByteArray& bytes) {
        const int fd = int(port_.handle());
        const QDeadlineTimer deadline(WRITE_TIMEOUT_MS);
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                error_ = system_error_text(errno);
                return std::nullopt;
            }
            if (deadline.hasExpired()) {
                error_ = QSerialPort::tr("Operation timed out");
                // A failed send must not trickle out later behind the user's back.
                ::tcflush(fd, TCOFLUSH);
                return std::nullopt;
            }
            pollfd descriptor{fd, POLLOUT, 0};
            ::poll(&descriptor, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return done;
    }

    // A second descriptor of the line Qt opened, for the reader thread. Qt
    // opens it exclusively, so the exclusion is lifted for the moment of this
    // open only.
    int open_read_descriptor() {
        const int qt_fd = int(port_.handle());
        ::ioctl(qt_fd, TIOCNXCL);
        const QByteArray same_file = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(qt_fd);
        int fd = ::open(same_file.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(QFile::encodeName(system_location(port_.portName())).constData(),
                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const int saved = errno;
        ::ioctl(qt_fd, TIOCEXCL);
        errno = saved;
        return fd;
    }

    // Where Qt finds a port by its name: a path as given, else under /dev.
    static QString system_location(const QString& name) {
        return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
                       name.startsWith(QLatin1String("../"))
                   ? name
                   : QStringLiteral("/dev/") + name;
    }

    std::optional<QByteArray> take_from_queue(qint64 max_bytes, QList<ReadTime>* times) {
        if (!usable())
            return std::nullopt;
        const std::optional<QString> gone = queue_->end_reason();
        QByteArray chunk = queue_->take(max_bytes, times);
        if (chunk.isEmpty() && gone) {
            lose_line(*gone);
            return std::nullopt;
        }
        return chunk;
    }

    // The device went away: the line is closed, and every later call fails with why.
    void lose_line(const QString& reason) {
        close();
        lost_error_ = reason;
        error_ = reason;
    }
#endif

    // After a change of the line settings: the reader paces itself by the
    // new frame, and the receiver stays on.
    bool line_changed() {
#ifndef Q_OS_WIN
        if (reader_)
            reader_->set_frame_bits(line_frame_bits(data_bits_, parity_, stop_bits_));
#endif
        keep_receiver_on();
        return true;
    }

    // Qt turns the receiver on only for a port it opens for reading; this one
    // is read by the thread, so the receiver is kept on through every change
    // of the line settings. Best effort: a line that refuses is read as it is.
    void keep_receiver_on() {
#ifndef Q_OS_WIN
        const int fd = int(port_.handle());
        termios settings{};
        if (fd >= 0 && ::tcgetattr(fd, &settings) == 0 && !(settings.c_cflag & CREAD)) {
            settings.c_cflag |= CREAD;
            ::tcsetattr(fd, TCSANOW, &settings);
        }
#endif
    }

    QSerialPort port_;
    QString error_;
    // Set once the device has gone away; the port is closed by then.
    QString lost_error_;
    // The line format in force, for the reader's pace (a new port is 8N1).
    int data_bits_ = 8;
    Parity parity_ = Parity::None;
    StopBits stop_bits_ = StopBits::One;
#ifdef Q_OS_WIN
    // What the window lets the port hold for it (the queue keeps it elsewhere).
    qint64 limit_ = READ_BUFFER_BYTES;
    // Bytes received before the device went away and not read yet: they are
    // still given out before reads fail.
    QByteArray last_words_;
    // Overruns the driver reported since the port opened; it cannot say how many bytes.
    qint64 uncounted_losses_ = 0;
#else
    std::shared_ptr<ReceiveQueue> queue_ = std::make_shared<ReceiveQueue>(READ_BUFFER_BYTES);
    std::unique_ptr<PortReader> reader_;
#endif
};

std::unique_ptr<SerialPort> make_qt_serial_port() {
    return std::make_unique<QtSerialPort>();
}

} // namespace kivo
