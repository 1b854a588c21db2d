// Pictures of the window in each of its looks, with its keyboard focus, an open
// list and the monitor's menu, for checking by eye and for the README. Runs only when KIVO_SCREENSHOT_DIR
// names a folder for the PNGs; use a real display (e.g. under xvfb-run with QT_QPA_PLATFORM=xcb) so that
// installed fonts are used.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "capture/export_dialog.h"
#include "capture/find_bar.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

class TstScreenshots : public QObject {
    Q_OBJECT

    QTemporaryDir _data{QDir::tempPath() + QStringLiteral("/kivo-XXXXXX")};
    QString _out;
    std::unique_ptr<SerialRig> _rig;

    KivoSerialMonitor& window() { return *_rig->window; }

    void shot(const QString& name) {
        QTest::qWait(60); // a few banner frames and pending repaints
        const QString path = QDir(_out).filePath(name + QStringLiteral(".png"));
        QVERIFY2(window().grab().save(path), qPrintable(path));
    }
    // The whole screen, for the lists and menus that open in windows of their own.
    void screen_shot(const QString& name) {
        QTest::qWait(100);
        const QString path = QDir(_out).filePath(name + QStringLiteral(".png"));
        QVERIFY2(window().screen()->grabWindow(0).save(path), qPrintable(path));
    }
    // Time passes on the wall clock that stamps the local log lines.
    void later(int milliseconds) {
        LocalTimestamp& wall = _rig->clocks->wall;
        const QTime time =
            QTime(wall.hour, wall.minute, wall.second, wall.microsecond / 1000).addMSecs(milliseconds);
        wall.hour = time.hour();
        wall.minute = time.minute();
        wall.second = time.second();
        wall.microsecond = time.msec() * 1000 + 417;
    }
    // The device sends a line and the next read tick shows it.
    void device_says(const QByteArray& bytes, int milliseconds = 250) {
        later(milliseconds);
        QVERIFY(_rig->device->write(bytes));
        QVERIFY(_rig->wait_waiting(bytes.size()));
        _rig->clocks->monotonic += milliseconds / 1000.0;
        window()._read_serial();
        window()._flush_hex_buffer();
    }
    void user_sends(const QString& command) {
        later(180);
        window().cmd_in->setText(command);
        window().send_btn->click();
        QVERIFY(!_rig->device->read(1000).isEmpty());
    }

    // The port row and the toolbar in each state of the state buttons, one strip below
    // the other: nothing beside Connect, Stop or REC may move between them.
    void toolbar_states() {
        KivoSerialMonitor& w = window();
        const QRect port_row = w.com_cb->geometry().united(w.baud_cb->geometry()).adjusted(-8, -8, 8, 8);
        const QRect toolbar = w.auto_chk->geometry().united(w.rec_btn->geometry()).adjusted(-8, -8, 160, 8);
        const QRect strip(0, port_row.top(), w.width(), toolbar.bottom() - port_row.top() + 1);
        const auto take = [&] {
            QTest::qWait(30);
            return w.grab(strip).toImage();
        };
        QList<QImage> strips;
        strips << take(); // connected, reading, recording
        w.stop_btn->click();
        strips << take(); // paused
        w.stop_btn->click();
        w.rec_btn->click();
        strips << take(); // not recording
        w.conn_btn->click();
        strips << take(); // disconnected
        w.conn_btn->click();
        QVERIFY(w._ser);
        _rig->take_over_timers();
        w.rec_btn->click();

        QImage all(strip.width(), strips.size() * (strip.height() + 6), QImage::Format_ARGB32);
        all.fill(Qt::white);
        QPainter painter(&all);
        for (qsizetype i = 0; i < strips.size(); ++i)
            painter.drawImage(0, int(i) * (strip.height() + 6), strips[i]);
        painter.end();
        const QString path = QDir(_out).filePath(QStringLiteral("12-toolbar-states.png"));
        QVERIFY2(all.save(path), qPrintable(path));
    }

private slots:
    void initTestCase() {
        _out = qEnvironmentVariable("KIVO_SCREENSHOT_DIR");
        if (_out.isEmpty())
            QSKIP("set KIVO_SCREENSHOT_DIR to a folder to write the screenshots into");
        QVERIFY(QDir().mkpath(_out));
        // The logo from the source tree; everything written goes to a temporary folder.
        const AppDirs dirs =
            make_app_dirs(QDir(QStringLiteral(KIVO_TEST_DATA_DIR "/../..")).absolutePath(), _data.path());
        QVERIFY(QDir().mkpath(dirs.record_dir));
        install_app_dirs(dirs);
    }

    void eachLook() {
        _rig = std::make_unique<SerialRig>(SerialRig::Ports::Pty);
        _rig->take_over_timers();
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qInfo("the window is not active: focus looks will not show");
        // Which installed faces stand in for the families the window asks for.
        qInfo("faces: window %s, monitor %s, title %s",
              qPrintable(QFontInfo(window().conn_btn->font()).family()),
              qPrintable(QFontInfo(window().monitor->font()).family()),
              qPrintable(QFontInfo(QFont(QStringLiteral("Pretendard, Segoe UI"))).family()));
        shot(QStringLiteral("1-start"));

        later(2300);
        window().mode_switch->set_hex(true);
        shot(QStringLiteral("2-hex"));
        later(1100);
        window().mode_switch->set_hex(false);

        later(900);
        window().conn_btn->click();
        QVERIFY(window()._ser);
        _rig->take_over_timers();
        window().line_cb->setCurrentText(QStringLiteral("CR+NL (\\r\\n)"));
        device_says("BOOT fw 2.4.1 (build 0318)\r\n");
        device_says("sensor ok: SHT31 @0x44\r\n", 40);
        user_sends(QStringLiteral("AT+STATUS?"));
        device_says("STATUS: RUN uptime=00:00:03 err=0\r\n", 30);
        for (int i = 0; i < 4; ++i)
            device_says(QStringLiteral("temp=%1C hum=%2%\r\n")
                            .arg(23.4 + i * 0.1, 0, 'f', 1)
                            .arg(41 + i % 2)
                            .toUtf8(),
                        1000);
        shot(QStringLiteral("3-connected"));

        later(400);
        window().stop_btn->click();
        shot(QStringLiteral("4-paused"));
        later(1500);
        window().stop_btn->click();
        device_says("temp=23.8C hum=42%\r\n", 100);

        later(700);
        window().rec_btn->click();
        device_says("temp=23.8C hum=42%\r\n", 900);
        window()._tick_rec();
        user_sends(QStringLiteral("AT+LOG=1"));
        device_says("OK\r\n", 40);
        device_says("temp=23.9C hum=41%\r\n", 1000);
        window()._tick_rec();
        shot(QStringLiteral("5-recording"));
        toolbar_states();

        // Keyboard focus moved onto a button by Tab.
        window().com_cb->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window().com_cb, Qt::Key_Tab);
        shot(QStringLiteral("6-keyboard-focus"));
        // On to the mode switch, which takes the keyboard focus and its ring like a button.
        QTest::keyClick(window().conn_btn, Qt::Key_Tab);
        QTest::keyClick(window().baud_cb, Qt::Key_Tab);
        shot(QStringLiteral("6b-switch-focus"));

        window().baud_cb->showPopup();
        screen_shot(QStringLiteral("7-baud-list"));
        window().baud_cb->hidePopup();

        // A right-click on the monitor, with nothing selected.
        QTimer::singleShot(300, this, [this] {
            screen_shot(QStringLiteral("8-monitor-menu"));
            if (QWidget* menu = QApplication::activePopupWidget())
                menu->close();
        });
        QTest::mouseClick(window().windowHandle(), Qt::RightButton, {},
                          window().monitor->viewport()->mapTo(&window(), QPoint(260, 120)));

        // The Export dialog as TXT, CSV, JSON, HTML and Ctrl+S open it.
        QTimer::singleShot(400, this, [this] {
            screen_shot(QStringLiteral("9-export-dialog"));
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        ask_export_path(&window(), QStringLiteral("Export"), QStringLiteral("serial_log.txt"),
                        QStringLiteral("*.txt"));

        // Enough lines for the monitor's scroll bars, with the pointer over the handle.
        for (int i = 0; i < 120; ++i)
            device_says(QStringLiteral("temp=%1C hum=%2% sample=%3 of a long run of readings\r\n")
                            .arg(23.9 + (i % 7) * 0.1, 0, 'f', 1)
                            .arg(41 + i % 3)
                            .arg(i, 4, 10, QLatin1Char('0'))
                            .toUtf8(),
                        20);
        QScrollBar* bar = window().monitor->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        shot(QStringLiteral("10-scroll-bars"));
        QTest::mouseMove(window().windowHandle(),
                         bar->mapTo(&window(), QPoint(bar->width() / 2, bar->height() / 2)));
        shot(QStringLiteral("11-scroll-bar-hover"));

        window().conn_btn->click();
    }

    // The find bar, time stamps on received lines and a recalled command, on a
    // port whose reads the test times, so that the stamps follow the window's clock.
    void featureLooks() {
        _rig = std::make_unique<SerialRig>(SerialRig::Ports::Fake);
        KivoSerialMonitor& w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qInfo("the window is not active: focus looks will not show");
        w.stamp_chk->setChecked(true);
        w.line_cb->setCurrentText(QStringLiteral("CR+NL (\\r\\n)"));
        later(800);
        QVERIFY(_rig->connect_port());
        _rig->take_over_timers();
        // Lines a few milliseconds apart, read at one tick: each keeps its own time.
        const auto arrive = [&](const QByteArray& bytes, int ms_later) {
            later(ms_later);
            const LocalTimestamp& wall = _rig->clocks->wall;
            const QDateTime at(wall.date, QTime(wall.hour, wall.minute, wall.second), Qt::LocalTime);
            _rig->fake->arrive(bytes, at.toMSecsSinceEpoch() * 1000 + wall.microsecond);
        };
        arrive("BOOT fw 2.4.1 (build 0318)\r\n", 120);
        arrive("sensor ok: SHT31 @0x44\r\n", 4);
        arrive("wifi: connecting to bench-ap\r\n", 3);
        w._read_serial();
        w.cmd_in->setText(QStringLiteral("AT+STATUS?"));
        w.send_btn->click();
        for (int i = 0; i < 14; ++i) {
            arrive(QStringLiteral("temp=%1C hum=%2% rssi=-%3 dBm\r\n")
                       .arg(23.4 + (i % 5) * 0.1, 0, 'f', 1)
                       .arg(41 + i % 2)
                       .arg(61 + i % 4)
                       .toUtf8(),
                   i == 0 ? 30 : 1000);
            if (i == 6)
                arrive("STATUS: RUN uptime=00:00:09 err=0\r\n", 2);
            w._read_serial();
        }
        w.mode_switch->set_hex(true);
        arrive(QByteArray::fromHex("02104F4B0D0A"), 400);
        _rig->clocks->monotonic += 0.1;
        w._read_serial();
        arrive(QByteArray::fromHex("021100175A0D0A"), 250);
        _rig->clocks->monotonic += 0.25;
        w._read_serial();
        _rig->clocks->monotonic += 0.25;
        w._flush_hex_buffer();
        w.mode_switch->set_hex(false);
        shot(QStringLiteral("13-time-stamps"));

        // Find: the current match selected, the others in view lit up.
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.find_bar->field, QStringLiteral("hum=41"));
        QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        shot(QStringLiteral("14-find"));
        QTest::keyClick(w.find_bar->field, Qt::Key_Escape);

        // Up in the command field brings back the command sent before.
        w.cmd_in->setFocus();
        QTest::keyClick(w.cmd_in, Qt::Key_Up);
        shot(QStringLiteral("15-command-history"));
    }
};

QTEST_MAIN(TstScreenshots)
#include "tst_screenshots.moc"
