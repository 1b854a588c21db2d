// What the device sends, as it reaches the monitor: ASCII text, HEX held
// lines, pause and resume, and a device that vanishes.
#include "app/kivo_serial_monitor.h"
#include "support/paint_counter.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

class TstSerialReceive : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    std::unique_ptr<SerialRig> _rig;
    qsizetype _mark = 0;

    SerialRig& rig() { return *_rig; }

    // The device sends bytes and one read tick takes them.
    void receive(const QByteArray& bytes) {
        QVERIFY(rig().device->write(bytes));
        QVERIFY(rig().wait_waiting(bytes.size()));
        rig()->_read_serial();
    }
    void mark() { _mark = rig().line_count() - 1; }
    // What the monitor gained since mark().
    QString gained() const { return _rig->text_after(_mark); }

private slots:
    void init() {
        _rig = std::make_unique<SerialRig>(SerialRig::Ports::Pty);
        QVERIFY(rig().connect_port());
        rig().take_over_timers();
        mark();
    }
    void cleanup() { _rig.reset(); }

    void asciiLine() {
        receive("OK\r\n");
        QCOMPARE(gained(), QStringLiteral("OK\n"));
    }

    // Where the port cuts the stream does not change the text.
    void asciiCutsInsideACharacterAndALineBreak() {
        receive("caf\xc3");
        QCOMPARE(gained(), QStringLiteral("caf"));
        receive("\xa9\r");
        receive(QByteArray("\nnext\0\xff", 7));
        QCOMPARE(gained(), QStringLiteral("café\nnext"));
    }

    void asciiCarriedStateStartsAfreshAtConnect() {
        receive("x\xe2\x82");
        rig()->_toggle_connect();
        QVERIFY(rig().connect_port());
        rig().take_over_timers();
        mark();
        receive("\xac!");
        QCOMPARE(gained(), QStringLiteral("!"));
    }

    // A mode switched and back with nothing received meanwhile leaves the
    // stream as it was: no second line break from a CR LF, no lost
    // character. Bytes received in HEX take a cut character's start with them.
    void asciiCarriedStateAcrossAModeChange_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("back_to_ascii");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cut character, back to ASCII")
            << QByteArray("x\xe2\x82") << true << QByteArray("\xac!") << QString::fromUtf8("\xe2\x82\xac!");
        QTest::newRow("CR LF, back to ASCII") << QByteArray("line\r") << true << QByteArray("\nnext")
                                              << QStringLiteral("next");
        QTest::newRow("cut character, then HEX")
            << QByteArray("x\xe2\x82") << false << QByteArray("\xac!") << QStringLiteral("E2 82 AC 21\n");
        QTest::newRow("CR, then LF in HEX") << QByteArray("line\r") << false << QByteArray("\n")
                                            << QStringLiteral("0A\n");
    }
    void asciiCarriedStateAcrossAModeChange() {
        QFETCH(QByteArray, before);
        QFETCH(bool, back_to_ascii);
        QFETCH(QByteArray, after);
        QFETCH(QString, shown);
        receive(before);
        rig()->mode_switch->set_hex(true);
        if (back_to_ascii)
            rig()->mode_switch->set_hex(false);
        mark();
        receive(after);
        if (!back_to_ascii) {
            rig().clocks->monotonic += 1.0;
            rig()->_flush_hex_buffer();
        }
        QCOMPARE(gained(), shown);
    }

    void hexChunksAtConsecutiveTicksFormOneLine() {
        rig()->mode_switch->set_hex(true);
        mark();
        double& now = rig().clocks->monotonic;
        receive("OK");
        now += 0.08;
        receive("\r\n");
        now += 0.09;
        rig()->_flush_hex_buffer(); // within the idle gap: still held
        QCOMPARE(gained(), QString());
        QCOMPARE(rig()->_hex_buffer, QStringLiteral("4F 4B 0D 0A"));
        now += 0.02;
        rig()->_flush_hex_buffer();
        QCOMPARE(gained(), QStringLiteral("4F 4B 0D 0A\n"));
        QVERIFY(rig()->_hex_buffer.isEmpty());
    }

    void hexPauseSplitsLines() {
        rig()->mode_switch->set_hex(true);
        mark();
        double& now = rig().clocks->monotonic;
        receive("\xaa\xbb");
        now += 0.2;
        receive("\xcc");
        QCOMPARE(gained(), QStringLiteral("AA BB\n"));
        now += 0.2;
        rig()->_flush_hex_buffer();
        QCOMPARE(gained(), QStringLiteral("AA BB\nCC\n"));
    }

    // Leaving HEX mode completes the held line at once, before the mode's log
    // line, as if its idle gap had passed; nothing is left for HEX mode to
    // bring back later. Paused, it comes out at Resume.
    void heldLineCompletesWhenLeavingHex_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("reading") << false;
        QTest::newRow("paused") << true;
    }
    void heldLineCompletesWhenLeavingHex() {
        QFETCH(bool, paused);
        rig()->mode_switch->set_hex(true);
        receive("\x01\x02");
        if (paused)
            rig()->_toggle_stop();
        mark();
        rig()->mode_switch->set_hex(false);
        QCOMPARE(gained().startsWith(QStringLiteral("01 02\n")), !paused);
        if (paused) {
            rig()->_toggle_stop();
            QVERIFY(gained().endsWith(QStringLiteral("[Logging Resumed]\n01 02\n")));
        }
        QVERIFY(rig()->_hex_buffer.isEmpty());
        mark();
        rig()->mode_switch->set_hex(true);
        rig().clocks->monotonic += 1.0;
        rig()->_flush_hex_buffer();
        QVERIFY(!gained().contains(QStringLiteral("01 02")));
    }

    void pauseHoldsDataBackAndResumeTakesItAll_data() {
        QTest::addColumn<bool>("hex");
        QTest::newRow("ASCII") << false;
        QTest::newRow("HEX") << true;
    }
    void pauseHoldsDataBackAndResumeTakesItAll() {
        QFETCH(bool, hex);
        rig()->mode_switch->set_hex(hex);
        double& now = rig().clocks->monotonic;
        if (hex)
            receive("\x10");
        rig()->_toggle_stop();
        mark();
        for (const char* piece : {"ab", "cd", "ef"}) {
            QVERIFY(rig().device->write(piece));
            now += 0.5;
            rig()->_read_serial();
            rig()->_flush_hex_buffer();
        }
        QCOMPARE(gained(), QString()); // held line included
        QVERIFY(rig().wait_waiting(6));
        rig()->_toggle_stop();
        mark();
        rig()->_read_serial();
        QCOMPARE(gained(), hex ? QStringLiteral("10\n") : QStringLiteral("abcdef"));
        if (hex)
            QCOMPARE(rig()->_hex_buffer, QStringLiteral("61 62 63 64 65 66"));
        QCOMPARE(rig()->_ser->bytes_waiting(), qint64(0));
    }

    // Text that moves the view by half a screen or more at every tick is
    // painted at every second tick: the screen in between is held back until
    // the next tick, which shows it with or without new data, or until the
    // port closes. Slower text is painted at every tick.
    void textTooFastToReadIsPaintedEveryOtherTick() {
        KivoSerialMonitor& window = *rig().window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const PaintCounter counter(window.monitor->viewport());
        const double rows = window.monitor->visible_rows();
        QVERIFY(rows > 10);
        // Half a screen exactly, rounded up, and one line fewer.
        const int fast = int(std::ceil(rows / 2));
        const int slow = fast - 1;
        int line = 0;
        // One tick with `lines` lines; whether it painted the text's area.
        const auto tick = [&](int lines) {
            QByteArray bytes;
            for (int i = 0; i < lines; ++i)
                bytes += "L" + QByteArray::number(line++) + " 0123456789abcdef\r\n";
            if (!bytes.isEmpty()) {
                rig().device->write(bytes);
                rig().wait_waiting(bytes.size());
            }
            const int before = counter.paints;
            rig()->_read_serial();
            QCoreApplication::processEvents();
            return counter.paints > before;
        };
        // What the window shows of the text's area is what that area paints now.
        const auto shows_its_text = [&] {
            QWidget* viewport = window.monitor->viewport();
            const QRect area(viewport->mapTo(&window, QPoint()), viewport->size());
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(area);
            return shown.convertToFormat(QImage::Format_RGB32) ==
                   viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };

        for (int i = 0; i < 3; ++i)
            QVERIFY(tick(slow));
        QVERIFY(shows_its_text());

        QList<bool> painted;
        for (int i = 0; i < 6; ++i)
            painted << tick(fast);
        QCOMPARE(painted, (QList<bool>{false, true, false, true, false, true}));
        QVERIFY(!tick(fast));
        QVERIFY(!shows_its_text());
        QVERIFY(tick(0));
        QVERIFY(shows_its_text());
        QVERIFY(rig().lines().contains(QStringLiteral("L%1 0123456789abcdef").arg(line - 1)));

        QVERIFY(!tick(fast));
        rig()->_toggle_connect();
        QCoreApplication::processEvents();
        QVERIFY(shows_its_text());
        QVERIFY(rig().lines().contains(QStringLiteral("[Disconnected]")));
    }

    // The device vanishes while the read timer runs: one failure, one
    // disconnect, and a held line still comes out afterwards.
    void vanishedDeviceDisconnects() {
        rig()->mode_switch->set_hex(true);
        receive("\x42");
        mark();
        rig()->read_timer->start(80);
        rig().device->close_master();
        QTRY_VERIFY_WITH_TIMEOUT(!rig()->_ser, 2000);
        QCOMPARE(rig().lines().mid(_mark),
                 (QStringList{QStringLiteral("[Error] Read failed: %1").arg(qt_error_string(EIO)),
                              QStringLiteral("[Disconnected]"), QString()}));
        QCOMPARE(rig()->conn_btn->text(), QStringLiteral("Connect"));
        QVERIFY(!rig()->read_timer->isActive());
        rig().clocks->monotonic += 1.0;
        rig()->_flush_hex_buffer();
        QVERIFY(rig().lines().contains(QStringLiteral("42")));
    }
};

QTEST_MAIN(TstSerialReceive)
#include "tst_serial_receive.moc"
