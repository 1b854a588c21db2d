// Hours with real devices: ones that vanish again and again, vanish while
// reading is paused, stop reading what is sent, and a record file that can no
// longer be written. Nothing may crash, leak, spin or lose monitor data.
#include "app/broken_pipe.h"
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_texts.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

#if defined(__SANITIZE_ADDRESS__)
#define KIVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_ASAN 1
#endif
#endif

namespace {

// Open file descriptors of this process.
int open_descriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Resident memory of this process in kilobytes.
long resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+)"));
    const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// CPU time this process has used, user and system, in milliseconds.
qint64 cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Lock files of the port (LCK..pts_3 for /dev/pts/3) in the folders where
// serial port locks live.
QStringList lock_files_for(const QString& port_path) {
    QString name = port_path;
    name.remove(QRegularExpression(QStringLiteral("^/dev/")));
    name.replace(u'/', u'_');
    name.prepend(QStringLiteral("LCK.."));
    QStringList found;
    for (const QString& folder : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"),
                                  QStringLiteral("/tmp"), QDir::tempPath()}) {
        const QFileInfo lock(QDir(folder).filePath(name));
        if (lock.exists())
            found << lock.canonicalFilePath();
    }
    found.removeDuplicates();
    return found;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TstFaults : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    static QStringList tail(const SerialRig& rig, qsizetype count) {
        const QStringList lines = rig.lines();
        return lines.mid(lines.size() - count);
    }

private slots:
    // Connect, stream, lose the device, reconnect to a new one, 200 times.
    // Descriptors, port locks and memory must not pile up.
    void vanishingDevicesSoak() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig.window->show();
        rig.take_over_timers();
        const QString read_failed = QStringLiteral("[Error] Read failed: %1").arg(qt_error_string(EIO));
        const QByteArray burst = QByteArray("measurement 0123456789 \xC3\xA9\xE2\x82\xAC\r\n").repeated(40);
        const QString shown = QString::fromUtf8(QByteArray(burst).replace("\r\n", "\n"));

        constexpr int CYCLES = 200;
        constexpr int WARM_UP = 20;
        int descriptors_after_warm_up = 0;
        long resident_after_warm_up = 0;
        for (int cycle = 0; cycle < CYCLES; ++cycle) {
            if (cycle > 0) {
                rig.device = std::make_unique<PtyDevice>();
                QVERIFY(rig.device->is_open());
                *rig.port_answer = QStringList{rig.device->slave_path()};
                rig->_poll_ports();
            }
            const QString path = rig.device->slave_path();
            QVERIFY2(rig.connect_port(), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
            rig->monitor->clear(); // keeps the monitor's own growth out of the measurement

            QVERIFY(rig.device->write(burst));
            QString received;
            QElapsedTimer waited;
            waited.start();
            while (received.size() < shown.size() && waited.elapsed() < 3000) {
                rig.wait_waiting(1);
                rig->_read_serial();
                received = rig->monitor->toPlainText();
            }
            QCOMPARE(received, shown);

            rig.device->close_master();
            rig->_read_serial();
            QVERIFY2(!rig->_ser, qPrintable(QStringLiteral("cycle %1 still connected").arg(cycle)));
            QCOMPARE(tail(rig, 3), (QStringList{read_failed, QStringLiteral("[Disconnected]"), QString()}));
            QVERIFY2(lock_files_for(path).isEmpty(), qPrintable(lock_files_for(path).join(u' ')));
            rig.device.reset();
            // What the running program's event loop does between two devices:
            // among others, the restyles of connect and disconnect post work for it.
            QCoreApplication::processEvents();

            if (cycle + 1 == WARM_UP) {
                descriptors_after_warm_up = open_descriptors();
                resident_after_warm_up = resident_kb();
            }
        }
        rig->monitor->clear();
        QCOMPARE(open_descriptors(), descriptors_after_warm_up);
#ifndef KIVO_ASAN // freed memory sits in the sanitizer's quarantine; its leak check covers this build
        const long growth = resident_kb() - resident_after_warm_up;
        QVERIFY2(growth < 4096, qPrintable(QStringLiteral("resident memory grew by %1 kB").arg(growth)));
#endif
    }

    // While connected the port holds its lock, so the soak's lock check looks
    // in the right place; where the system keeps none there is nothing to check.
    void portLockIsHeldWhileConnectedAndGoneAfter() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig.take_over_timers();
        const QString path = rig.device->slave_path();
        QVERIFY(rig.connect_port());
        const QStringList held = lock_files_for(path);
        rig->_toggle_connect();
        QVERIFY(lock_files_for(path).isEmpty());
        if (held.isEmpty())
            QSKIP("Qt SerialPort keeps no lock file on this system");
    }

    // Once the device is gone Qt reports read errors as fast as the event loop
    // turns; the port must be shut at once and the failure come at the next
    // read tick, or, while reading is paused, at the first tick after resuming.
    void vanishedDeviceDoesNotSpin_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("reading") << false;
        QTest::newRow("paused") << true;
    }
    void vanishedDeviceDoesNotSpin() {
        QFETCH(bool, paused);
        SerialRig rig(SerialRig::Ports::Pty);
        QVERIFY(rig.connect_port());
        QVERIFY(rig->read_timer->isActive());
        if (paused)
            rig->_toggle_stop();
        QTest::qWait(100);

        const qint64 cpu_before = cpu_ms();
        QElapsedTimer wall;
        wall.start();
        rig.device->close_master();
        if (!paused) {
            QTRY_VERIFY_WITH_TIMEOUT(!rig->_ser, 1000);
            // One tick is 80 ms; a loaded machine gets some slack.
            QVERIFY2(wall.elapsed() < 400, qPrintable(QString::number(wall.elapsed())));
        }
        QTest::qWait(int(std::max<qint64>(0, 600 - wall.elapsed())));
        const qint64 used = cpu_ms() - cpu_before;
        QVERIFY2(used < 200, qPrintable(QStringLiteral("%1 ms CPU in %2 ms").arg(used).arg(wall.elapsed())));
        QCOMPARE(rig->read_timer->isActive(), paused);

        if (paused) {
            QVERIFY(rig->_ser);
            rig->_toggle_stop();
            QTRY_VERIFY_WITH_TIMEOUT(!rig->_ser, 1000);
        }
        QCOMPARE(tail(rig, 3),
                 (QStringList{QStringLiteral("[Error] Read failed: %1").arg(qt_error_string(EIO)),
                              QStringLiteral("[Disconnected]"), QString()}));
    }

    // A device that stops reading: the send gives up after the write time-out
    // with "Send Failed", the window keeps working and stays connected while
    // the box is open, and once the device reads again the next send arrives.
    void deviceThatStopsReading() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig.window->show();
        QVERIFY(rig.connect_port());
        QVERIFY(rig.device->write("before\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.lines().contains(QStringLiteral("before")), 2000);

        std::vector<ShownMessage> shown;
        bool received_while_box_open = false;
        QTimer closer;
        closer.setInterval(5);
        QElapsedTimer box_open;
        connect(&closer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!box_open.isValid()) {
                box_open.start();
                QVERIFY(rig.device->write("during\r\n"));
            }
            received_while_box_open = rig.lines().contains(QStringLiteral("during"));
            if (!received_while_box_open && box_open.elapsed() < 3000)
                return;
            shown.push_back({box->windowTitle(), box->text(), box->icon()});
            box->done(QMessageBox::Ok);
        });
        closer.start();
        QElapsedTimer send_time;
        send_time.start();
        rig->cmd_in->setText(QString(60000, u'x'));
        QTest::keyClick(rig->cmd_in, Qt::Key_Return);
        closer.stop();

        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Send Failed"));
        QCOMPARE(shown[0].text, QStringLiteral("Error during send: Operation timed out"));
        QVERIFY(received_while_box_open);
        QVERIFY(rig->_ser);
        QVERIFY(rig->read_timer->isActive());
        // The write itself gave up after its time-out, not at some later point.
        QVERIFY2(send_time.elapsed() - box_open.elapsed() < 1500,
                 qPrintable(QString::number(send_time.elapsed())));

        // The device reads again: what the driver held drains, the next send arrives whole.
        const QByteArray drained = rig.device->read(300, 1);
        QVERIFY(!drained.isEmpty());
        while (!rig.device->read(100).isEmpty()) {
        }
        rig->cmd_in->setText(QStringLiteral("next"));
        const auto after = run_closing_messages([&] { QTest::keyClick(rig->cmd_in, Qt::Key_Return); });
        QVERIFY(after.empty());
        const QByteArray arrived = rig.device->read(1000, 4);
        QCOMPARE(arrived, QByteArray("next"));
        QVERIFY(rig->_ser);
    }

    // The record file stops taking data (the folder made read-only, and the
    // file at its size limit so that even an open file cannot grow): the
    // recording stops at once and says why, the monitor still shows every
    // byte, and reading goes on. What was written before the failure stays.
    void recordFileThatCannotBeWritten() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig.take_over_timers();
        QVERIFY(rig.connect_port());
        rig->rec_btn->click();
        QVERIFY(rig->_record_on);
        const QString record_path = rig->_record_path;
        const QString folder = QFileInfo(record_path).absolutePath();

        auto receive = [&rig](const QByteArray& bytes) {
            const QString before = rig->monitor->toPlainText();
            if (!rig.device->write(bytes))
                return false;
            QElapsedTimer waited;
            waited.start();
            while (rig->monitor->toPlainText().size() - before.size() < bytes.size() &&
                   waited.elapsed() < 3000) {
                rig.wait_waiting(1);
                rig->_read_serial();
            }
            return true;
        };

        const QByteArray first = QByteArray("written before the failure\n");
        QVERIFY(receive(first));

        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(QFileInfo(record_path).size() + 10);
        setrlimit(RLIMIT_FSIZE, &lowered);

        QByteArray later;
        for (int i = 0; i < 50; ++i)
            later +=
                QByteArray("line %1 after the record file filled up\n").replace("%1", QByteArray::number(i));
        const bool received = receive(later);

        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(received);

        const QString stopped = QStringLiteral("[REC Stopped] %1: %2")
                                    .arg(QDir::toNativeSeparators(record_path), qt_error_string(EFBIG));
        QCOMPARE(rig.lines().filter(QStringLiteral("[REC Stopped]")), QStringList{stopped});
        QVERIFY(!rig->_record_on);
        QVERIFY(!rig->_record_file);
        QVERIFY(!rig->rec_timer->isActive());
        QCOMPARE(rig->rec_btn->text(), REC_OFF_TEXT);
        QString shown = rig->monitor->toPlainText();
        shown.remove(QRegularExpression(QStringLiteral("\\[[0-9:.]+\\] \\[REC Stopped\\][^\n]*\n")));
        QVERIFY(shown.endsWith(QString::fromUtf8(first + later)));
        QVERIFY(rig->_ser);
        const QByteArray recorded = contents(record_path);
        QVERIFY(recorded.startsWith(first));
        QVERIFY(QByteArray(first + later).startsWith(recorded));

        // Reading goes on, and once the disk takes data again REC records anew.
        QVERIFY(receive("still here\n"));
        QVERIFY(rig.lines().contains(QStringLiteral("still here")));
        const auto boxes = run_closing_messages([&] { rig->rec_btn->click(); });
        QVERIFY(boxes.empty());
        QVERIFY(rig->_record_on);
        const QString new_path = rig->_record_path;
        QVERIFY(new_path != record_path);
        QVERIFY(receive("recorded again\n"));
        rig->rec_btn->click();
        QCOMPARE(contents(new_path), QByteArray("recorded again\n"));
    }

    // Exports from the window aimed at nodes that are not regular files: a
    // FIFO nobody reads fails at once, a copy of the null device is written
    // in place. The node stays what it was, with nothing beside it.
    void exportToANodeThatIsNotAFile_data() {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("title");
        QTest::newRow("FIFO without a reader") << true << "Save Failed";
        QTest::newRow("null device copy") << false << "Save";
    }
    void exportToANodeThatIsNotAFile() {
        QFETCH(bool, fifo);
        QFETCH(QString, title);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("node"));
        const QByteArray native = QFile::encodeName(path);
        struct stat model {};
        if (fifo) {
            QCOMPARE(mkfifo(native.constData(), 0600), 0);
        } else {
            QVERIFY(stat("/dev/null", &model) == 0);
            if (geteuid() != 0 || mknod(native.constData(), S_IFCHR | 0600, model.st_rdev) != 0)
                QSKIP("device nodes cannot be made here");
        }
        auto clocks = std::make_shared<ManualClocks>();
        MonitorSeams seams = test_seams(clocks);
        seams.save_dialog = [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
        KivoSerialMonitor window(seams);
        window._append_monitor(QStringLiteral("exported\n"), true);

        QElapsedTimer took;
        took.start();
        const auto shown = run_closing_messages([&] { window._save_log(QStringLiteral("txt")); });
        QVERIFY(took.elapsed() < 3000);
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, title);
        QCOMPARE(shown[0].text, fifo ? QStringLiteral("Error: ") + qt_error_string(ENXIO)
                                     : QStringLiteral("File saved: ") + path);
        struct stat after {};
        QVERIFY(lstat(native.constData(), &after) == 0);
        QCOMPARE(after.st_mode & S_IFMT, fifo ? mode_t(S_IFIFO) : mode_t(S_IFCHR));
        if (!fifo)
            QCOMPARE(after.st_rdev, model.st_rdev);
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("node")});
    }

    // An export to a FIFO whose reader holds it open without reading, or goes
    // away mid-export: the export gives up with "Save Failed" after a bounded
    // wait, the window's timers keep running meanwhile, and the program lives on.
    void exportToAPipeThatStopsTakingData_data() {
        QTest::addColumn<bool>("reader_dies");
        QTest::addColumn<QString>("error");
        QTest::newRow("reader never reads") << false << "The target took no data for 0.3 s";
        QTest::newRow("reader dies") << true << qt_error_string(EPIPE);
    }
    void exportToAPipeThatStopsTakingData() {
        QFETCH(bool, reader_dies);
        QFETCH(QString, error);
        ignore_broken_pipe_signal();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(mkfifo(native.constData(), 0600), 0);
        int read_fd = open(native.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(read_fd >= 0);

        auto clocks = std::make_shared<ManualClocks>();
        MonitorSeams seams = test_seams(clocks);
        seams.save_dialog = [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
        seams.export_stall_ms = reader_dies ? 20000 : 300;
        KivoSerialMonitor window(seams);
        // More than the pipe holds, so that the export has to wait on the reader.
        window._append_monitor(QStringLiteral("exported line\n").repeated(20000), true);

        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 5 && reader_dies) {
                close(read_fd);
                read_fd = -1;
            }
        });
        ticker.start(20);
        QElapsedTimer took;
        took.start();
        const auto shown = run_closing_messages([&] { window._save_log(QStringLiteral("txt")); });
        const qint64 elapsed = took.elapsed();
        if (read_fd >= 0)
            close(read_fd);
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Save Failed"));
        QCOMPARE(shown[0].text, QStringLiteral("Error: ") + error);
        QVERIFY(window.monitor->toPlainText().contains(QStringLiteral("exported line")));
    }
};

QTEST_MAIN(TstFaults)
#include "tst_faults.moc"
