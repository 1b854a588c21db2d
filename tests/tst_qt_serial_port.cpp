#include "serial/qt_serial_port.h"
#include "support/pty_device.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace kivo;
using kivo::test::PtyDevice;

namespace {

double process_cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Waits until the port reports at least `count` bytes waiting.
bool wait_for_bytes(SerialPort& port, qint64 count) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) {
        const std::optional<qint64> waiting = port.bytes_waiting();
        if (!waiting)
            return false;
        if (*waiting >= count)
            return true;
        QTest::qWait(5);
    }
    return false;
}

} // namespace

// The production port over a real tty: a pseudo-terminal whose master side
// the test plays as the device.
class TstQtSerialPort : public QObject {
    Q_OBJECT

    std::unique_ptr<PtyDevice> device;
    std::unique_ptr<SerialPort> port;

private slots:
    void init() {
        device = std::make_unique<PtyDevice>();
        QVERIFY(device->is_open());
        port = make_qt_serial_port();
        QVERIFY2(port->open(device->slave_path(), 115200), qPrintable(port->error()));
    }
    // The port drains the line on a thread of its own whatever its caller is
    // doing (here: nothing, not even the event loop), so that the system's
    // small receive buffer never fills. It stops at its buffer limit: the
    // rest waits in the line, where a device with flow control is held back,
    // until the caller takes some; a larger limit (a pause) takes it all.
    void drainsTheLineWithoutTheCallerUpToItsLimit() {
        const auto line_reaches = [this](int waiting) {
            for (QDeadlineTimer deadline(2000); !deadline.hasExpired(); ::usleep(1000))
                if (device->waiting_in_line() == waiting)
                    return true;
            return false;
        };
        port->set_read_buffer_limit(1000);
        QVERIFY(device->write(QByteArray(600, 'a')));
        QVERIFY(line_reaches(0));
        QVERIFY(wait_for_bytes(*port, 600));
        QVERIFY(device->write(QByteArray(900, 'b')));
        QVERIFY2(line_reaches(500), qPrintable(QString::number(device->waiting_in_line())));
        QVERIFY(wait_for_bytes(*port, 1000));
        QCOMPARE(port->bytes_waiting(), qint64(1000));
        QCOMPARE(port->read(1000), QByteArray(600, 'a') + QByteArray(400, 'b'));
        QVERIFY(line_reaches(0));
        QVERIFY(wait_for_bytes(*port, 500));
        QCOMPARE(port->read(1000), QByteArray(500, 'b'));

        port->set_read_buffer_limit(64 * 1024 * 1024);
        const QByteArray flood(200 * 1024, 'c');
        QVERIFY(device->write(flood));
        QVERIFY(line_reaches(0));
        QVERIFY(wait_for_bytes(*port, flood.size()));
        QCOMPARE(port->read(flood.size()), flood);
    }

    // A pseudo-terminal cannot count lost bytes, so the port says nothing
    // rather than guess.
    void ptyReportsNoLossCount() { QCOMPARE(port->receive_loss(), std::nullopt); }

    void cleanup() {
        port.reset();
        device.reset();
    }

    void readsExactlyWhatTheDeviceSent() {
        const QByteArray sent("OK\r\n\x00\xff\x80 tail", 12);
        QVERIFY(device->write(sent));
        QVERIFY(wait_for_bytes(*port, sent.size()));
        QCOMPARE(port->bytes_waiting(), qint64(sent.size()));
        QCOMPARE(port->read(sent.size()), sent);
        QCOMPARE(port->bytes_waiting(), qint64(0));
    }

    // The count is what the driver holds now, not what an event-loop turn
    // happened to move into Qt's buffer before.
    void bytesWaitingSeesDataWithoutTheEventLoop() {
        QVERIFY(device->write("abc"));
        QElapsedTimer timer;
        timer.start();
        std::optional<qint64> waiting;
        while ((waiting = port->bytes_waiting()) == qint64(0) && timer.elapsed() < 2000)
            ; // deliberately no event processing
        QCOMPARE(waiting, qint64(3));
        QCOMPARE(port->read(3), QByteArray("abc"));
    }

    void writeArrivesAtTheDevice() {
        const QByteArray bytes("hello\r\n\x00\xfe", 9);
        QCOMPARE(port->write(bytes), qint64(bytes.size()));
        QElapsedTimer timer;
        timer.start();
        // The device has not read yet, but a pty has no wire to wait for.
        QVERIFY2(port->flush(60000), qPrintable(port->error()));
        QVERIFY(timer.elapsed() < 100);
        QCOMPARE(device->read(1000, bytes.size()), bytes);
    }

    void discardDropsWaitingInput() {
        QVERIFY(device->write("stale"));
        QVERIFY(wait_for_bytes(*port, 5));
        QVERIFY(port->discard_input());
        QCOMPARE(port->bytes_waiting(), qint64(0));
    }

    // A pty has no modem lines; the refusal must not linger and surface later
    // as a failed read.
    void modemLinesRefusedWithoutHarm() {
        QVERIFY(!port->set_dtr(false));
        QCOMPARE(port->error(), qt_error_string(ENOTTY));
        QVERIFY(!port->set_rts(false));
        QTest::qWait(100);
        QVERIFY(device->write("still here"));
        QVERIFY2(wait_for_bytes(*port, 10), qPrintable(port->error()));
        QCOMPARE(port->read(10), QByteArray("still here"));
    }

    // A pty takes any baud rate and stop bits but only 8 data bits and no parity;
    // what the driver refuses is named by the driver, and the port goes on.
    void lineFormatRefusalsAreReported() {
        QVERIFY(port->set_baud_rate(9600));
        QVERIFY(port->set_stop_bits(StopBits::OneAndHalf));
        QVERIFY(port->set_stop_bits(StopBits::One));
        QVERIFY(!port->set_data_bits(7));
        QCOMPARE(port->error(), qt_error_string(EINVAL));
        QVERIFY(!port->set_parity(Parity::Even));
        QCOMPARE(port->error(), qt_error_string(EINVAL));
        QVERIFY(port->set_data_bits(8));
        QVERIFY(port->set_parity(Parity::None));
        QVERIFY(device->write("x"));
        QVERIFY(wait_for_bytes(*port, 1));
    }

    void vanishedDeviceFailsTheNextRead_data() {
        QTest::addColumn<bool>("event_loop_runs");
        QTest::newRow("event loop runs meanwhile") << true;
        QTest::newRow("next call straight after") << false;
    }
    void vanishedDeviceFailsTheNextRead() {
        QFETCH(bool, event_loop_runs);
        port->set_dtr(false); // leaves an unrelated system error behind in Qt
        device->close_master();
        if (event_loop_runs) {
            const double cpu_before = process_cpu_seconds();
            QTest::qWait(300);
            const double cpu_used = process_cpu_seconds() - cpu_before;
            QVERIFY2(cpu_used < 0.1, qPrintable(QStringLiteral("busy for %1 s of CPU").arg(cpu_used)));
        }
        QCOMPARE(port->bytes_waiting(), std::nullopt);
        QCOMPARE(port->error(), qt_error_string(EIO));
        QCOMPARE(port->read(10), std::nullopt);
        QCOMPARE(port->error(), qt_error_string(EIO));
        QCOMPARE(port->write("x"), std::nullopt);
        QVERIFY(!port->flush(1000));
        QCOMPARE(port->error(), qt_error_string(EIO));
        port->close(); // closing what is already gone is fine
    }

    // What had reached the port before the device went is still read, then
    // reads fail. (The hang-up itself drops what the driver still held.)
    void lastBytesBeforeVanishingAreKept_data() {
        QTest::addColumn<bool>("event_loop_runs");
        QTest::newRow("failure seen by the event loop") << true;
        QTest::newRow("failure seen by the next count") << false;
    }
    void lastBytesBeforeVanishingAreKept() {
        QFETCH(bool, event_loop_runs);
        QVERIFY(device->write("last words"));
        QVERIFY(wait_for_bytes(*port, 10));
        device->close_master();
        if (event_loop_runs)
            QTest::qWait(100);
        QCOMPARE(port->bytes_waiting(), qint64(10));
        QCOMPARE(port->read(4), QByteArray("last"));
        QCOMPARE(port->read(6), QByteArray(" words"));
        QCOMPARE(port->bytes_waiting(), std::nullopt);
        QCOMPARE(port->error(), qt_error_string(EIO));
    }

    // Unplugged between two reads, the device is first noticed by a send.
    void vanishedDeviceFailsASend() {
        device->close_master();
        QCOMPARE(port->write("hello"), std::nullopt);
        QCOMPARE(port->error(), qt_error_string(EIO));
        QCOMPARE(port->bytes_waiting(), std::nullopt);
        QCOMPARE(port->error(), qt_error_string(EIO));
    }

    // A pty holds about 18 to 20 KB in each direction; past that the device
    // takes nothing more until it reads.
    void writeGivesUpWhenTheDeviceStopsTakingBytes() {
        const QByteArray block(64 * 1024, 'w');
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(port->write(block), std::nullopt);
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(port->error(), QStringLiteral("Operation timed out"));
        QVERIFY2(elapsed >= 190 && elapsed < 1000, qPrintable(QString::number(elapsed)));

        // The port stays usable; what was not taken does not go out later.
        device->read(200);
        QTest::qWait(50);
        QVERIFY(device->read(100).isEmpty());
        QCOMPARE(port->write("next"), qint64(4));
        QCOMPARE(device->read(1000, 4), QByteArray("next"));
    }

    void openFailuresCarryTheLibraryText() {
        auto other = make_qt_serial_port();
        QVERIFY(!other->open(QStringLiteral("/dev/kivo-no-such-port"), 115200));
        QCOMPARE(other->error(), qt_error_string(ENOENT));
        QVERIFY(!other->open(device->slave_path(), 115200)); // already open here
        QVERIFY(!other->error().isEmpty());
        QCOMPARE(other->bytes_waiting(), std::nullopt);
    }

    // A read that comes back empty on a busy, live line (here another reader
    // drains the data between the readiness check and the read) is no
    // vanished device: the port stays open and keeps reading.
    void emptyReadOnALiveLineKeepsThePortOpen() {
        const int thief =
            ::open(QFile::encodeName(device->slave_path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(thief >= 0);
        std::atomic<bool> writing{true};
        std::atomic<bool> stealing{true};
        std::thread writer([&] {
            while (writing)
                device->write(QByteArray(256, 'x'));
        });
        std::thread stealer([&] {
            char buffer[64];
            while (stealing)
                if (::read(thief, buffer, sizeof buffer) <= 0)
                    std::this_thread::yield();
        });
        QString failure;
        qint64 taken = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500 && failure.isEmpty()) {
            QCoreApplication::processEvents();
            const std::optional<qint64> waiting = port->bytes_waiting();
            const std::optional<QByteArray> chunk = waiting ? port->read(*waiting) : std::nullopt;
            if (!chunk)
                failure = port->error();
            else
                taken += chunk->size();
        }
        writing = false;
        writer.join();
        stealing = false;
        stealer.join();
        ::close(thief);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(taken > 0);
    }
};

QTEST_GUILESS_MAIN(TstQtSerialPort)
#include "tst_qt_serial_port.moc"
