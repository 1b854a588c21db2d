// The main window right after start, its mode switch, the monitor pane and the message box.
#include "app/kivo_serial_monitor.h"
#include "app/window_texts.h"
#include "capture/log_line.h"
#include "support/window_fixture.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"
#include "widgets/status_led.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

// QTest calls init() and cleanup() around each test function, and around each row of a data-driven
// one, so the tests start from a newly built window and can change its controls freely.
class MainWindowTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    // Shared with the window through test_seams, so a test that changes wall here changes the
    // stamp of the lines the window logs next.
    std::shared_ptr<ManualClocks> _clocks;
    std::unique_ptr<KivoSerialMonitor> _window;

    KivoSerialMonitor& window() { return *_window; }

private slots:
    void init() {
        _clocks = std::make_shared<ManualClocks>();
        _window = std::make_unique<KivoSerialMonitor>(test_seams(_clocks));
    }
    void cleanup() { _window.reset(); }

    void startsWithOneAsciiLogLineAndTheAsciiLayout() {
        // The constructor itself logs this line. Tests that compare the whole monitor text must
        // either expect it or clear the monitor first.
        QCOMPARE(window().monitor->toPlainText(), QStringLiteral("[09:05:03.123] ASCII mode enabled\n"));
        // The window isn't shown in this test, so isVisible() would be false for any child.
        // isHidden() tells whether the widget itself was hidden.
        for (QWidget* widget : window().hex_widgets)
            QVERIFY(widget->isHidden());
        // Guards the loop above, which would pass without checking anything on an empty list.
        QCOMPARE(window().hex_widgets.size(), 8);
        QVERIFY(!window().line_cb->isHidden());
        QVERIFY(!window().line_label->isHidden());
        QCOMPARE(window().cmd_in->placeholderText(), ASCII_PLACEHOLDER);
        QVERIFY(!window().mode_switch->is_hex());
        QCOMPARE(window().windowTitle(), QString::fromUtf8("Kivo-SerialMonitor \u2014 Velmora v1.1"));
        QVERIFY(!window().read_timer->isActive());
        QCOMPARE(window().port_timer->interval(), 1500);
        QVERIFY(window().port_timer->isActive());
        QCOMPARE(window().hex_flush_timer->interval(), 150);
        QVERIFY(window().hex_flush_timer->isActive());
    }

    void controlsHaveTheirTextsNamesAndDefaults() {
        KivoSerialMonitor& w = window();
        QCOMPARE(w.conn_btn->text(), QStringLiteral("Connect"));
        QCOMPARE(w.conn_btn->objectName(), QStringLiteral("conn_off"));
        QCOMPARE(w.led->color(), QColor("#bbbbbb"));
        QVERIFY(!w.led->glow());
        QCOMPARE(w.baud_cb->count(), 18);
        QCOMPARE(w.baud_cb->currentText(), QStringLiteral("115200"));
        QCOMPARE(w.baud_cb->itemText(9), QStringLiteral("74880"));
        // Indexes 13 to 17 are the last five of the 18 entries; comparing them as one list fixes
        // their order too.
        QStringList fast;
        for (int i = 13; i < w.baud_cb->count(); ++i)
            fast << w.baud_cb->itemText(i);
        QCOMPARE(fast, QStringList({"921600", "1000000", "1500000", "2000000", "3000000"}));
        QCOMPARE(w.line_cb->currentText(), QStringLiteral("None"));
        // The item shows backslashes and letters, not control characters, hence the doubled
        // backslashes.
        QCOMPARE(w.line_cb->itemText(3), QStringLiteral("CR+NL (\\r\\n)"));
        QCOMPARE(w.bits_cb->currentText(), QStringLiteral("8"));
        QCOMPARE(w.parity_cb->currentText(), QStringLiteral("None"));
        QCOMPARE(w.stop_cb->currentText(), QStringLiteral("1"));
        QCOMPARE(w.intv->value(), 1);
        QCOMPARE(w.intv->minimum(), 1);
        QCOMPARE(w.intv->maximum(), 60);
        QCOMPARE(w.intv->suffix(), QStringLiteral(" s"));
        QVERIFY(w.auto_chk->isChecked());
        QCOMPARE(w.stop_btn->text(), STOP_TEXT);
        // The object name carries the button's state: pausing turns stop_off into stop_on and
        // resuming turns it back.
        QCOMPARE(w.stop_btn->objectName(), QStringLiteral("stop_off"));
        QCOMPARE(w.rec_btn->text(), REC_OFF_TEXT);
        QCOMPARE(w.rec_btn->objectName(), QStringLiteral("rec_off"));
        QCOMPARE(w.send_btn->objectName(), QStringLiteral("primary"));
        QCOMPARE(w.monitor->placeholderText(), MONITOR_PLACEHOLDER);
        QCOMPARE(w.monitor->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(w.monitor->contextMenuPolicy(), Qt::CustomContextMenu);

        // The buttons that are not members, found as a user finds them: by their text.
        QStringList toolbar;
        // Text and object name are joined into one string, so a single lookup checks that both
        // belong to the same button.
        for (auto* button : w.findChildren<QPushButton*>())
            toolbar << button->text() + QLatin1Char('=') + button->objectName();
        // The match is exact, including the invisible variation selector after the first emoji.
        for (const char* expected : {"\U0001F5D1\uFE0F Clear=ghost", "\U0001F4BE TXT=save",
                                     "\U0001F4CA CSV=save", "\U0001F4C4 JSON=save", "\U0001F310 HTML=save",
                                     "\U0001F4CB Copy=ghost", "\U0001F4E4 Send=primary"})
            QVERIFY2(toolbar.contains(QString::fromUtf8(expected)), expected);

        QStringList captions;
        for (auto* label : w.findChildren<QLabel*>())
            captions << label->text();
        for (const char* caption : {"COM Port", "Connection", "Baud Rate", "Mode", "Line Ending", "Data Bits",
                                    "Parity", "Stop Bits", "Interval"})
            QVERIFY2(captions.contains(QLatin1String(caption)), caption);
    }

    void switchingModesKeepsEveryValueAndLogsBothLines() {
        KivoSerialMonitor& w = window();
        // Needed for the isVisible() checks below, since a child counts as visible only when its
        // window is shown.
        w.show();
        // The values set here differ from the defaults, so a mode switch that reset a control
        // would show up at the end.
        w.baud_cb->setCurrentText(QStringLiteral("9600"));
        w.line_cb->setCurrentIndex(3);
        w.bits_cb->setCurrentText(QStringLiteral("7"));
        w.parity_cb->setCurrentText(QStringLiteral("Odd"));
        w.stop_cb->setCurrentText(QStringLiteral("2"));
        w.intv->setValue(5);
        w.cmd_in->setText(QStringLiteral("AT+RST"));

        // Moving the clock from second 3 to 4, and later to 5, gives each mode line its own stamp
        // and so proves when it was written.
        _clocks->wall.second = 4;
        QTest::mouseClick(w.mode_switch, Qt::LeftButton);
        QVERIFY(w.mode_switch->is_hex());
        QCOMPARE(w.cmd_in->placeholderText(), HEX_PLACEHOLDER);
        for (QWidget* widget : w.hex_widgets)
            QVERIFY(widget->isVisible());
        QVERIFY(w.line_cb->isHidden());

        _clocks->wall.second = 5;
        QTest::mouseClick(w.mode_switch, Qt::LeftButton);
        QVERIFY(!w.mode_switch->is_hex());

        // Two switches give three lines, as the first comes from the constructor.
        QCOMPARE(w.monitor->toPlainText(), QStringLiteral("[09:05:03.123] ASCII mode enabled\n"
                                                          "[09:05:04.123] HEX mode enabled\n"
                                                          "[09:05:05.123] ASCII mode enabled\n"));
        QCOMPARE(w.baud_cb->currentText(), QStringLiteral("9600"));
        // The line ending box was hidden during HEX mode, yet must come back with its choice.
        QCOMPARE(w.line_cb->currentIndex(), 3);
        QCOMPARE(w.bits_cb->currentText(), QStringLiteral("7"));
        QCOMPARE(w.parity_cb->currentText(), QStringLiteral("Odd"));
        QCOMPARE(w.stop_cb->currentText(), QStringLiteral("2"));
        QCOMPARE(w.intv->value(), 5);
        QCOMPARE(w.cmd_in->text(), QStringLiteral("AT+RST"));
    }

    void logTimeIsCutNotRounded_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut") << 9 << 5 << 3 << 123999 << "[09:05:03.123] x\n";
        // Rounding would carry this time over midnight to 00:00:00.000.
        QTest::newRow("end of day") << 23 << 59 << 59 << 999999 << "[23:59:59.999] x\n";
        QTest::newRow("midnight") << 0 << 0 << 0 << 0 << "[00:00:00.000] x\n";
        QTest::newRow("below a millisecond") << 12 << 0 << 7 << 999 << "[12:00:07.000] x\n";
    }
    void logTimeIsCutNotRounded() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(int, micro);
        QFETCH(QString, expected);
        // Calls the formatter directly with a fixed date; the window and its clocks play no part.
        QCOMPARE(local_log_line({QDate(2025, 1, 1), hour, minute, second, micro}, QStringLiteral("x")),
                 expected);
    }

    void emptyTextAppendsNothing() {
        // The monitor already holds the start line, so the test compares before and after rather
        // than expecting an empty text.
        const QString before = window().monitor->toPlainText();
        window()._append_monitor(QString(), true);
        QCOMPARE(window().monitor->toPlainText(), before);
    }

    void autoScrollFollowsTheEndOnlyWhenOn() {
        KivoSerialMonitor& w = window();
        w.show();
        QString lines;
        for (int i = 0; i < 300; ++i)
            lines += QStringLiteral("line %1\n").arg(i);
        w._append_monitor(lines);
        QScrollBar* bar = w.monitor->verticalScrollBar();
        // With nothing to scroll, value and maximum would both be 0 and the checks below would
        // prove nothing.
        QVERIFY(bar->maximum() > 0);

        // Starting from the top means the bar can reach its maximum only if the append moves it.
        bar->setValue(0);
        w._append_monitor(QStringLiteral("more\n"));
        QCOMPARE(bar->value(), bar->maximum());

        // Clicks near the left edge, on the indicator: the middle of a wide check box can lie
        // beyond the part that reacts to clicks.
        QTest::mouseClick(w.auto_chk, Qt::LeftButton, {}, QPoint(5, w.auto_chk->height() / 2));
        QVERIFY(!w.auto_chk->isChecked());
        QVERIFY(!w._auto_scroll);
        // Position 10 is neither the top nor the end, so a jump either way would be noticed.
        bar->setValue(10);
        w._append_monitor(lines);
        QCOMPARE(bar->value(), 10);
        // The text must still arrive while the view stays put. The previous append ended in
        // "more", so this ending comes from the latest one.
        QVERIFY(w.monitor->toPlainText().endsWith(QStringLiteral("line 299\n")));
    }

    void copyPutsTheWholeTextOnTheClipboard() {
        KivoSerialMonitor& w = window();
        QPushButton* copy = nullptr;
        // Copy isn't a member of the window, and an emoji precedes its caption, so it is found by
        // how its text ends.
        for (auto* button : w.findChildren<QPushButton*>())
            if (button->text().endsWith(QLatin1String("Copy")))
                copy = button;
        // A failed QVERIFY leaves the function, so the null pointer is not used below.
        QVERIFY(copy);

        // Selects characters 1 to 3, so copying just the selection would give a different text
        // from the whole monitor.
        QTextCursor cursor = w.monitor->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        w.monitor->setTextCursor(cursor);
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), w.monitor->toPlainText());

        w.monitor->clear();
        // Copying an empty monitor must replace what the clipboard held; without this text, a copy
        // that did nothing could pass.
        QApplication::clipboard()->setText(QStringLiteral("stale"));
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void pauseAndResumeSwitchTheButtonAndLog() {
        KivoSerialMonitor& w = window();
        // Removes the start line, leaving just the two lines that the clicks add.
        w.monitor->clear();
        w.stop_btn->click();
        QVERIFY(w._logging_stopped);
        QCOMPARE(w.stop_btn->text(), RESUME_TEXT);
        QCOMPARE(w.stop_btn->objectName(), QStringLiteral("stop_on"));
        w.stop_btn->click();
        QVERIFY(!w._logging_stopped);
        QCOMPARE(w.stop_btn->text(), STOP_TEXT);
        QCOMPARE(w.stop_btn->objectName(), QStringLiteral("stop_off"));
        // The clock stands still here, so both lines bear the same stamp. The stop notice itself
        // still reaches the monitor.
        QCOMPARE(w.monitor->toPlainText(),
                 QStringLiteral("[09:05:03.123] [Logging Stopped]\n[09:05:03.123] [Logging Resumed]\n"));
    }

    void clearEmptiesTheMonitorAndItsHistory() {
        KivoSerialMonitor& w = window();
        w._append_monitor(QStringLiteral("data\n"), true);
        // Makes sure there is undo history to lose; otherwise the last check would pass even if
        // clearing kept it.
        QVERIFY(w.monitor->document()->isUndoAvailable());
        // If no button matched, nothing would be clicked and the check for an empty text would
        // fail.
        for (auto* button : w.findChildren<QPushButton*>())
            if (button->text().endsWith(QLatin1String("Clear")))
                button->click();
        QVERIFY(w.monitor->toPlainText().isEmpty());
        // Cleared text must not come back through undo.
        QVERIFY(!w.monitor->document()->isUndoAvailable());
    }

    void messageBoxIconFollowsTheKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("warn") << "warn" << int(QMessageBox::Warning);
        QTest::newRow("err") << "err" << int(QMessageBox::Critical);
        QTest::newRow("info") << "info" << int(QMessageBox::Information);
        QTest::newRow("empty") << "" << int(QMessageBox::Information);
        // Kinds are compared with their case: "WARN" is not "warn" and gets the information icon,
        // as an empty kind does.
        QTest::newRow("other") << "WARN" << int(QMessageBox::Information);
    }
    void messageBoxIconFollowsTheKind() {
        QFETCH(QString, kind);
        QFETCH(int, icon);
        window().show();
        // The message is opened inside the helper, which returns a record of what was shown, so
        // title, text and icon can be checked after the box is gone.
        const auto shown =
            run_closing_messages([&] { window()._msg(QStringLiteral("T"), QStringLiteral("X"), kind); });
        // Must come before shown[0]: on an empty result the test stops here instead of reading
        // past the end.
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("T"));
        QCOMPARE(shown[0].text, QStringLiteral("X"));
        QCOMPARE(int(shown[0].icon), icon);
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
