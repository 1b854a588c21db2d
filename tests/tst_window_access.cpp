// The window without a mouse and without sight: Tab walks the controls row by row, the
// focused control shows it in the window's blue, and the painted controls say what they
// show to assistive tools.
#include "app/button_text.h"
#include "app/kivo_serial_monitor.h"
#include "support/serial_rig.h"
#include "support/window_fixture.h"
#include "widgets/animated_title.h"
#include "widgets/combo3d.h"
#include "widgets/focus_ring.h"
#include "widgets/slide_switch.h"
#include "widgets/status_led.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

using namespace kivo;
using namespace kivo::test;

namespace {
const QColor FOCUS_BLUE(0x4a, 0x9e, 0xff);

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString accessible_name(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

bool accessible_checked(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->state().checked;
}
} // namespace

class WindowAccessTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    std::unique_ptr<KivoSerialMonitor> _window;

    KivoSerialMonitor& window() { return *_window; }

    void show_window() {
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    QPushButton* button(const QString& text) {
        for (QPushButton* candidate : window().findChildren<QPushButton*>())
            if (candidate->text().endsWith(text))
                return candidate;
        return nullptr;
    }
    FocusRing* ring() { return window().findChild<FocusRing*>(); }

private slots:
    void init() {
        _window = std::make_unique<KivoSerialMonitor>(test_seams(std::make_shared<ManualClocks>()));
    }
    void cleanup() { _window.reset(); }

    void tabWalksTheRowsTopToBottomLeftToRight_data() {
        QTest::addColumn<bool>("hex");
        QTest::newRow("ASCII") << false;
        QTest::newRow("HEX") << true;
    }

    void tabWalksTheRowsTopToBottomLeftToRight() {
        QFETCH(bool, hex);
        KivoSerialMonitor& w = window();
        w.mode_switch->set_hex(hex);
        show_window();
        const QString monitor_text = w.monitor->toPlainText();

        QList<QWidget*> expected{w.com_cb,  w.conn_btn,      w.baud_cb,    w.dtr_chk,
                                 w.rts_chk, w.reconnect_chk, w.mode_switch};
        if (hex)
            expected << w.bits_cb << w.parity_cb << w.stop_cb << w.intv;
        else
            expected << w.line_cb;
        expected << w.auto_chk << w.stamp_chk << w.stop_btn << button("Clear") << button("TXT")
                 << button("CSV") << button("JSON") << button("HTML") << button("Copy") << w.rec_btn
                 << w.monitor << w.cmd_in << w.send_btn;

        w.com_cb->setFocus(Qt::TabFocusReason);
        QList<QWidget*> visited;
        do {
            visited << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } while (QApplication::focusWidget() != w.com_cb && visited.size() < 40);
        QCOMPARE(visited, expected);

        // Each stop lies on the row of the one before, further right, or on a lower row.
        for (qsizetype i = 1; i < visited.size(); ++i) {
            const QRect before = visited[i - 1]->geometry(), now = visited[i]->geometry();
            const bool same_row = now.top() < before.bottom() && before.top() < now.bottom();
            QVERIFY2(same_row ? now.left() > before.right() : now.top() >= before.bottom(),
                     qPrintable(QStringLiteral("stop %1 is out of reading order").arg(i)));
        }
        // Tab passed over the monitor without typing into it.
        QCOMPARE(w.monitor->toPlainText(), monitor_text);
    }

    // Buttons and the check box get a ring just outside their edge while they hold the
    // keyboard focus; a mouse click, which shows where it went by itself, gets none.
    void keyboardFocusRingsButtons() {
        KivoSerialMonitor& w = window();
        show_window();
        w.com_cb->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.com_cb, Qt::Key_Tab);
        QVERIFY(w.conn_btn->hasFocus());
        QVERIFY(ring());
        QCOMPARE(ring()->target(), w.conn_btn);
        QCOMPARE(ring()->geometry(), w.conn_btn->geometry().adjusted(-4, -4, 4, 4));
        const QImage shot = w.grab().toImage();
        const QPoint left_of_button(w.conn_btn->geometry().left() - 3, w.conn_btn->geometry().center().y());
        QVERIFY2(near(shot.pixelColor(left_of_button), FOCUS_BLUE),
                 qPrintable(shot.pixelColor(left_of_button).name()));

        QTest::keyClick(w.conn_btn, Qt::Key_Tab); // to the baud rate box, which shows its own focus
        QVERIFY(w.baud_cb->hasFocus());
        QCOMPARE(ring()->target(), nullptr);

        // The check boxes beside it are ringed as the buttons are.
        QTest::keyClick(w.baud_cb, Qt::Key_Tab);
        QVERIFY(w.dtr_chk->hasFocus());
        QCOMPARE(ring()->target(), w.dtr_chk);
        QTest::keyClick(w.dtr_chk, Qt::Key_Tab);
        QTest::keyClick(w.rts_chk, Qt::Key_Tab);
        QCOMPARE(ring()->target(), w.reconnect_chk);

        // The mode switch, which draws no focus of its own, is ringed too, and Space flips it.
        QTest::keyClick(w.reconnect_chk, Qt::Key_Tab);
        QVERIFY(w.mode_switch->hasFocus());
        QCOMPARE(ring()->target(), w.mode_switch);
        QCOMPARE(ring()->geometry(), w.mode_switch->geometry().adjusted(-4, -4, 4, 4));
        QTest::keyClick(w.mode_switch, Qt::Key_Space);
        QVERIFY(w.mode_switch->is_hex());

        w.auto_chk->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(ring()->target(), w.auto_chk);

        QTest::mouseClick(button("Copy"), Qt::LeftButton);
        QVERIFY(button("Copy")->hasFocus());
        QCOMPARE(ring()->target(), nullptr);

        // A click flips the mode switch and leaves the focus where the typing goes on.
        w.cmd_in->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(w.mode_switch, Qt::LeftButton);
        QVERIFY(!w.mode_switch->is_hex());
        QVERIFY(w.cmd_in->hasFocus());
    }

    // The boxes (combo boxes, the interval, the monitor) take the command field's blue
    // border while they hold the focus.
    void focusedBoxesTakeTheBlueBorder_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QColor>("resting");
        QTest::newRow("baud rate") << "baud_cb" << QColor(0xb3, 0xd9, 0xff);
        QTest::newRow("interval") << "intv" << QColor(0xb3, 0xd9, 0xff);
        QTest::newRow("monitor") << "monitor" << QColor(0xd0, 0xe7, 0xff);
    }

    void focusedBoxesTakeTheBlueBorder() {
        QFETCH(QString, box);
        QFETCH(QColor, resting);
        KivoSerialMonitor& w = window();
        w.mode_switch->set_hex(true);
        show_window();
        QWidget* control = box == "baud_cb" ? static_cast<QWidget*>(w.baud_cb)
                           : box == "intv"  ? static_cast<QWidget*>(w.intv)
                                            : static_cast<QWidget*>(w.monitor);
        w.cmd_in->setFocus();
        const auto top_border = [control] {
            return control->grab().toImage().pixelColor(control->width() / 2, 1);
        };
        QCOMPARE(top_border(), resting);
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        QCOMPARE(top_border(), FOCUS_BLUE);
    }

    // Taking and losing the focus repaints the monitor's border and nothing more: its
    // font, and so the layout of all it holds, stays as it is.
    void focusLeavesTheMonitorsTextAlone() {
        KivoSerialMonitor& w = window();
        show_window();
        w._append_monitor(QStringLiteral("data\n").repeated(2000), true);
        MonitorRelayoutWatch watch(w.monitor);
        w.monitor->setFocus(Qt::TabFocusReason);
        QVERIFY(w.monitor->hasFocus());
        w.cmd_in->setFocus(Qt::TabFocusReason);
        QVERIFY(w.cmd_in->hasFocus());
        QCOMPARE(watch.changes, 0);
    }

    // Each box is labelled by its caption, which is its buddy. A combo box reads as its current
    // item: its value, and on the Linux accessibility bus also its name and its text, where
    // readers there look for it.
    void boxesReadTheirValuesAndAreLabelledByTheirCaptions_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::newRow("port, none listed") << "com_cb"
                                           << "COM Port"
                                           << "";
        QTest::newRow("baud rate") << "baud_cb"
                                   << "Baud Rate"
                                   << "115200";
        QTest::newRow("line ending") << "line_cb"
                                     << "Line Ending"
                                     << "None";
        QTest::newRow("data bits") << "bits_cb"
                                   << "Data Bits"
                                   << "8";
        QTest::newRow("parity") << "parity_cb"
                                << "Parity"
                                << "None";
        QTest::newRow("stop bits") << "stop_cb"
                                   << "Stop Bits"
                                   << "1";
        QTest::newRow("interval") << "intv"
                                  << "Interval"
                                  << "Interval";
    }
    void boxesReadTheirValuesAndAreLabelledByTheirCaptions() {
        QFETCH(QString, box);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        KivoSerialMonitor& w = window();
        const QHash<QString, QWidget*> boxes{
            {"com_cb", w.com_cb},   {"baud_cb", w.baud_cb},     {"line_cb", w.line_cb},
            {"bits_cb", w.bits_cb}, {"parity_cb", w.parity_cb}, {"stop_cb", w.stop_cb},
            {"intv", w.intv}};
        QWidget* control = boxes.value(box);
        QVERIFY(control);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(face->text(QAccessible::Name), name);
        const auto labels = face->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), caption);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            QCOMPARE(face->role(), QAccessible::ComboBox);
            QCOMPARE(face->text(QAccessible::Value), combo->currentText());
            QAccessibleTextInterface* text = face->textInterface();
            QVERIFY(text);
            QCOMPARE(text->text(0, text->characterCount()), combo->currentText());
            QVERIFY(face->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::showMenuAction()));
        }
    }

    // A new item reads at once; readers may ask for any part of it, past either end too.
    void comboBoxReadsItsNewItem() {
        KivoSerialMonitor& w = window();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.baud_cb);
        w.baud_cb->setCurrentText(QStringLiteral("9600"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("9600"));
        QAccessibleTextInterface* text = face->textInterface();
        QCOMPARE(text->characterCount(), 4);
        QCOMPARE(text->text(0, -1), QStringLiteral("9600"));
        QCOMPARE(text->text(2, 40), QStringLiteral("00"));
        QCOMPARE(text->text(-3, 1), QStringLiteral("9"));
        QCOMPARE(text->text(5, 9), QString());
        QCOMPARE(text->selectionCount(), 0);
    }

    // The monitor has a name; buttons are named by their words, without the pictograph,
    // and keep that as their state changes their text.
    void monitorAndButtonsHaveNamesWithoutPictographs() {
        _window.reset();
        SerialRig rig(SerialRig::Ports::Pty);
        KivoSerialMonitor& w = *rig.window;
        QCOMPARE(accessible_name(w.monitor), QStringLiteral("Serial log"));
        QStringList names;
        for (QPushButton* candidate : w.findChildren<QPushButton*>())
            names << accessible_name(candidate);
        QCOMPARE(names, (QStringList{"Connect", "Stop", "Clear", "TXT", "CSV", "JSON", "HTML", "Copy",
                                     "REC OFF", "Previous", "Next", "Close Find", "Send"}));

        w.stop_btn->click();
        QCOMPARE(accessible_name(w.stop_btn), QStringLiteral("Resume"));
        w.stop_btn->click();
        QCOMPARE(accessible_name(w.stop_btn), QStringLiteral("Stop"));
        QVERIFY(rig.connect_port());
        QCOMPARE(accessible_name(w.conn_btn), QStringLiteral("Disconnect"));
        w.rec_btn->click();
        QVERIFY(w._record_on);
        QCOMPARE(accessible_name(w.rec_btn), QStringLiteral("REC ON"));
        w._tick_rec();
        QCOMPARE(accessible_name(w.rec_btn), QStringLiteral("REC ON 00:01"));
        w.rec_btn->click();
        QCOMPARE(accessible_name(w.rec_btn), QStringLiteral("REC OFF"));
    }

    void pictographIsCutFromTheName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("with variation selector") << QString::fromUtf8("\u23F8\uFE0F Stop") << "Stop";
        QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001F4BE TXT") << "TXT";
        QTest::newRow("spaces inside") << QString::fromUtf8("\u25CF REC ON  00:02") << "REC ON 00:02";
        QTest::newRow("no pictograph") << "Disconnect"
                                       << "Disconnect";
        QTest::newRow("symbol later on") << QString::fromUtf8("A \u25CF") << QString::fromUtf8("A \u25CF");
    }
    void pictographIsCutFromTheName() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(text_without_pictograph(text), name);
    }

    // The painted controls of the running window name what they show, and follow it:
    // connect and disconnect; the mode switch, named by the mode that checking it turns on,
    // is checked in HEX mode and keeps its name.
    void paintedControlsNameTheirStateInTheWindow() {
        _window.reset();
        SerialRig rig(SerialRig::Ports::Pty);
        KivoSerialMonitor& w = *rig.window;
        QCOMPARE(accessible_name(w.title), QStringLiteral("Kivo-SerialMonitor Ver 1.1"));
        QCOMPARE(accessible_name(w.led), QStringLiteral("Connection: not connected"));
        QCOMPARE(accessible_name(w.mode_switch), QStringLiteral("HEX mode"));
        QVERIFY(!accessible_checked(w.mode_switch));

        QVERIFY(rig.connect_port());
        QCOMPARE(accessible_name(w.led), QStringLiteral("Connection: connected"));
        QTest::mouseClick(w.mode_switch, Qt::LeftButton);
        QVERIFY(w.mode_switch->is_hex());
        QCOMPARE(accessible_name(w.mode_switch), QStringLiteral("HEX mode"));
        QVERIFY(accessible_checked(w.mode_switch));
        w.conn_btn->click();
        QVERIFY(!w._ser);
        QCOMPARE(accessible_name(w.led), QStringLiteral("Connection: not connected"));
        QTest::mouseClick(w.mode_switch, Qt::LeftButton);
        QCOMPARE(accessible_name(w.mode_switch), QStringLiteral("HEX mode"));
        QVERIFY(!accessible_checked(w.mode_switch));
    }
};

QTEST_MAIN(WindowAccessTest)
#include "tst_window_access.moc"
