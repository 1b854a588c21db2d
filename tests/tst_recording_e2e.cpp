// Recording from end to end: a device on a pseudo-terminal sends, the window
// reads through the real port layer, and the record file on disk is compared
// byte for byte after every step while the recording runs.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_texts.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

namespace {

// One thing that happens during a recording, and what the record file gains by it.
struct Step {
    enum Kind {
        Device, // the device sends bytes; after `advance` seconds one read tick takes them
        Idle,   // `advance` seconds pass without data; read and flush ticks run
        Hex,    // the user switches to HEX
        Ascii,  // the user switches to ASCII
        Send,   // the user sends the command `bytes`
        Type,   // the user types `bytes` into the monitor
        Pause,  // the user presses Stop
        Resume, // the user presses Resume
    };
    Kind kind;
    QByteArray bytes;
    double advance = 0.0;
    QByteArray gains; // as the monitor shows it, LF for a line break
};
using Script = QList<Step>;

// A piece of monitor text as the file holds it: UTF-8, each LF as the
// platform's line ending.
QByteArray on_disk(const QByteArray& shown) {
#ifdef Q_OS_WIN
    QByteArray native = shown;
    return native.replace("\n", "\r\n");
#else
    return shown;
#endif
}

// The file as it is on disk now, read through a handle of its own.
QByteArray disk_contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TstRecordingE2e : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    std::unique_ptr<SerialRig> _rig;

    SerialRig& rig() { return *_rig; }
    double& now() { return _rig->clocks->monotonic; }

    // The device sends bytes; after `advance` seconds one read tick takes them
    // and a flush tick follows at the same moment.
    void device_sends(PtyDevice& device, const QByteArray& bytes, double advance = 0.08) {
        QVERIFY(device.write(bytes));
        QVERIFY(rig().wait_waiting(bytes.size()));
        now() += advance;
        rig()->_read_serial();
        rig()->_flush_hex_buffer();
    }
    // Time passes without data: the next read and flush ticks.
    void idle(double seconds) {
        now() += seconds;
        rig()->_read_serial();
        rig()->_flush_hex_buffer();
    }
    // Connect through the button, then drive the read and flush ticks by hand.
    void connect_now() {
        rig()->conn_btn->click();
        QVERIFY(rig()->_ser);
        rig().take_over_timers();
    }
    // Runs one step; the device's side of a send is drained and checked.
    void run(const Step& step) {
        KivoSerialMonitor& w = *rig().window;
        switch (step.kind) {
        case Step::Device:
            device_sends(*rig().device, step.bytes, step.advance);
            break;
        case Step::Idle:
            idle(step.advance);
            break;
        case Step::Hex:
        case Step::Ascii:
            w.mode_switch->set_hex(step.kind == Step::Hex);
            break;
        case Step::Send: {
            w.cmd_in->setText(QString::fromUtf8(step.bytes));
            w.send_btn->click();
            QVERIFY(!rig().device->read(1000).isEmpty());
            QVERIFY(rig().lines().at(rig().line_count() - 2).startsWith(QStringLiteral(">> ")));
            break;
        }
        case Step::Type:
            w.monitor->setFocus();
            w.monitor->moveCursor(QTextCursor::End);
            QTest::keyClicks(w.monitor, QString::fromUtf8(step.bytes));
            break;
        case Step::Pause:
        case Step::Resume:
            w.stop_btn->click();
            QCOMPARE(w._logging_stopped, step.kind == Step::Pause);
            break;
        }
    }

private slots:
    void init() {
        QDir(app_dirs().record_dir).removeRecursively();
        QVERIFY(QDir().mkpath(app_dirs().record_dir));
        _rig = std::make_unique<SerialRig>(SerialRig::Ports::Pty);
        rig().take_over_timers();
    }
    void cleanup() { _rig.reset(); }

    // REC is pressed before the port is opened; then every step is checked
    // against the file on disk, read while the recording runs.
    void fileHoldsExactlyWhatWasReceived_data() {
        QTest::addColumn<Script>("script");
        using S = Step;
        QTest::newRow("ASCII") << Script{
            {S::Device, "OK\r\n", 0.08, "OK\n"},
            {S::Send, "AT+GMR", 0, ""},
            {S::Device, QByteArray("caf\xc3", 4), 0.08, "caf"},
            {S::Type, "typed by hand", 0, ""},
            {S::Device, QByteArray("\xa9 \0\xff\xfe ok\r", 9), 0.08, "\xc3\xa9  ok\n"},
            {S::Pause, "", 0, ""},
            {S::Device, "\nline 2\rline 3\r\n", 0.08, ""}, // waits in the port
            {S::Resume, "", 0, ""},
            {S::Idle, "", 0.08, "line 2\nline 3\n"},
            {S::Device, "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xf0\x9f\x98\x80\t\n", 0.5,
             "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xf0\x9f\x98\x80\t\n"},
        };
        QTest::newRow("HEX") << Script{
            {S::Hex, "", 0, ""},
            {S::Device, "OK", 0.08, ""},
            {S::Device, "\r\n", 0.08, ""},
            {S::Type, "typed by hand", 0, ""},
            {S::Idle, "", 0.09, ""}, // within the idle gap: still held
            {S::Idle, "", 0.02, "4F 4B 0D 0A\n"},
            {S::Device, "\xaa\xbb", 0.5, ""},
            {S::Send, "01 02", 0, "AA BB\n"}, // what came before a send is shown before it
            {S::Device, "\xcc", 0.2, ""},
            {S::Device, "\xdd", 0.2, "CC\n"}, // the next chunk after a gap completes it
            {S::Pause, "", 0, ""},
            {S::Idle, "", 0.2, ""}, // nothing is flushed while paused
            {S::Resume, "", 0, ""},
            {S::Idle, "", 0.0, "DD\n"},
            {S::Device, QByteArray("\0\xff", 2), 0.2, ""},
            {S::Idle, "", 0.2, "00 FF\n"},
        };
        QTest::newRow("mode switches") << Script{
            {S::Device, "ascii 1\n", 0.08, "ascii 1\n"},
            {S::Hex, "", 0, ""},
            {S::Device, "\x01\x02", 0.08, ""},
            {S::Idle, "", 0.2, "01 02\n"},
            {S::Device, "\x03", 0.5, ""},
            {S::Ascii, "", 0, "03\n"}, // leaving HEX mode completes the held line
            {S::Device, "ascii 2\n", 0.08, "ascii 2\n"},
            {S::Type, "typed by hand", 0, ""},
            {S::Idle, "", 0.5, ""},
            {S::Hex, "", 0, ""},
            {S::Idle, "", 0.0, ""},
            {S::Device, "\x04", 0.08, ""},
            {S::Ascii, "", 0, "04\n"},
            {S::Device, "no break", 0.08, "no break"},
            {S::Hex, "", 0, ""},
            {S::Idle, "", 0.2, ""},
        };
    }
    void fileHoldsExactlyWhatWasReceived() {
        QFETCH(Script, script);
        KivoSerialMonitor& w = *rig().window;
        w.rec_btn->click();
        QVERIFY(w._record_on);
        const QString path = w._record_path;
        QCOMPARE(path, QDir(app_dirs().record_dir).filePath(QStringLiteral("2025-03/07/09-05-03.txt")));
        QCOMPARE(disk_contents(path), QByteArray());
        connect_now();

        QByteArray shown;
        for (qsizetype i = 0; i < script.size(); ++i) {
            run(script[i]);
            if (QTest::currentTestFailed())
                return;
            shown += script[i].gains;
            QVERIFY2(disk_contents(path) == on_disk(shown),
                     qPrintable(QStringLiteral("after step %1").arg(i)));
        }
        // The file is the monitor's text without its local log lines and
        // without what the user typed: the same pieces in the same order.
        static const QRegularExpression local_line(
            QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] [^\\n]*\\n"));
        QString received = w.monitor->toPlainText();
        received.remove(local_line);
        QVERIFY(received.contains(QStringLiteral("typed by hand")));
        received.remove(QStringLiteral("typed by hand"));
        QCOMPARE(received, QString::fromUtf8(shown));

        w.rec_btn->click();
        QVERIFY(!w._record_on);
        device_sends(*rig().device, "after the stop\n");
        idle(0.5);
        QCOMPARE(disk_contents(path), on_disk(shown));
        // The whole recording went into that one file.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});
        QVERIFY(w.monitor->toPlainText().contains(QStringLiteral("[REC Stopped]")));
    }

    // Disconnecting and connecting again, to the same device or another one,
    // continues the file and the running time.
    void reconnectContinuesTheRecording_data() {
        QTest::addColumn<bool>("new_device");
        QTest::addColumn<bool>("device_vanishes");
        QTest::newRow("button, same device") << false << false;
        QTest::newRow("button, new device") << true << false;
        QTest::newRow("device vanishes, new device") << true << true;
    }
    void reconnectContinuesTheRecording() {
        QFETCH(bool, new_device);
        QFETCH(bool, device_vanishes);
        KivoSerialMonitor& w = *rig().window;
        connect_now();
        w.rec_btn->click();
        const QString path = w._record_path;
        device_sends(*rig().device, "first\n");
        w._tick_rec();
        w._tick_rec();
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT + QStringLiteral("  00:02"));

        QByteArray expected = "first\n";
        if (device_vanishes) {
            // Its last words reached the port before it went: they are kept.
            QVERIFY(rig().device->write("last words\n"));
            QVERIFY(rig().wait_waiting(11));
            rig().device->close_master();
            expected += "last words\n";
            QTRY_VERIFY_WITH_TIMEOUT((w._read_serial(), !w._ser), 2000);
            QVERIFY(w.monitor->toPlainText().contains(QStringLiteral("[Error] Read failed:")));
        } else {
            w.conn_btn->click();
        }
        QVERIFY(!w._ser);
        QCOMPARE(w.conn_btn->text(), QStringLiteral("Connect"));
        QVERIFY(w._record_on);
        QVERIFY(w.rec_timer->isActive());
        QCOMPARE(w._record_path, path);
        QCOMPARE(w.rec_btn->objectName(), QStringLiteral("rec_on"));
        w._tick_rec();

        std::unique_ptr<PtyDevice> other;
        if (new_device) {
            other = std::make_unique<PtyDevice>();
            *rig().port_answer = QStringList{other->slave_path()};
            w._poll_ports();
            QCOMPARE(w.com_cb->currentText(), other->slave_path());
        }
        PtyDevice& device = new_device ? *other : *rig().device;
        connect_now();
        device_sends(device, "second\n");
        w._tick_rec();
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT + QStringLiteral("  00:04"));
        QCOMPARE(w.rec_secs, 4);
        QCOMPARE(w._record_path, path);
        QCOMPARE(disk_contents(path), on_disk(expected + "second\n"));
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});
        w.conn_btn->click(); // the port goes before its device does
    }

    // A held line belongs to the recording that is on when it is completed:
    // begun before REC, it is recorded whole; still held at the stop, it is not.
    void heldLineAcrossRecPresses_data() {
        QTest::addColumn<bool>("completed_by_next_chunk");
        QTest::newRow("completed by the flush") << false;
        QTest::newRow("completed by the next chunk") << true;
    }
    void heldLineAcrossRecPresses() {
        QFETCH(bool, completed_by_next_chunk);
        KivoSerialMonitor& w = *rig().window;
        connect_now();
        w.mode_switch->set_hex(true);
        PtyDevice& device = *rig().device;
        device_sends(device, "\x11\x22");
        w.rec_btn->click();
        const QString path = w._record_path;
        device_sends(device, "\x33"); // joins the held line
        QCOMPARE(w._hex_buffer, QStringLiteral("11 22 33"));
        if (completed_by_next_chunk) {
            device_sends(device, "\x44", 0.2);
        } else {
            idle(0.2);
            device_sends(device, "\x44", 0.2);
        }
        QCOMPARE(disk_contents(path), on_disk("11 22 33\n"));
        QCOMPARE(w._hex_buffer, QStringLiteral("44"));

        w.rec_btn->click(); // "44" is still held
        idle(0.2);
        QVERIFY(w._hex_buffer.isEmpty());
        QCOMPARE(rig().lines().mid(rig().line_count() - 2), (QStringList{QStringLiteral("44"), QString()}));
        QCOMPARE(disk_contents(path), on_disk("11 22 33\n"));
    }
};

QTEST_MAIN(TstRecordingE2e)
#include "tst_recording_e2e.moc"
