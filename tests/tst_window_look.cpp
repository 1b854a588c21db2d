// The window's look and keys: style sheet and arrow images at start, restyle on a
// changed button name, the monitor menu and the Ctrl+L / Ctrl+S shortcuts.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_style.h"
#include "app/window_texts.h"
#include "support/window_fixture.h"
#include "widgets/combo3d.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

namespace {
const QRgb ARROW_BLUE = qRgb(0x4a, 0x9e, 0xff);

int count_arrow_blue(QWidget* widget, int right_strip) {
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = shot.width() - right_strip; x < shot.width(); ++x)
            count += shot.pixel(x, y) == ARROW_BLUE ? 1 : 0;
    return count;
}

// The button's face colour: mid-width, just inside its 2-px border and above its text.
QColor face_colour(QPushButton* button) {
    const QImage shot = button->grab().toImage();
    return QColor(shot.pixel(shot.width() / 2, 3));
}

bool is_pale_blue_face(const QColor& c) {
    return c.red() > 225 && c.green() > 235 && c.blue() > 245;
}
bool is_green_face(const QColor& c) {
    return c.green() > 150 && c.red() < 60 && c.blue() < 120;
}
} // namespace

class WindowLookTest : public QObject {
    Q_OBJECT

    // The data folder lies under a path that an unquoted style-sheet url() cannot carry.
    QTemporaryDir _root;
    std::shared_ptr<ManualClocks> _clocks;
    std::shared_ptr<int> _dialogs;
    std::unique_ptr<KivoSerialMonitor> _window;

    KivoSerialMonitor& window() { return *_window; }

    void show_window() {
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }

    // Ctrl+S runs the TXT export; these checks need the export to be in place.
    // The control a shortcut test gives the focus to, by name.
    QWidget* focus_on(const QString& name) {
        QWidget* target = name == "cmd_in"    ? static_cast<QWidget*>(window().cmd_in)
                          : name == "monitor" ? static_cast<QWidget*>(window().monitor)
                                              : static_cast<QWidget*>(window().baud_cb);
        target->setFocus();
        return target;
    }

    QShortcut* shortcut(const char* keys) {
        for (QShortcut* candidate : window().findChildren<QShortcut*>())
            if (candidate->key() == QKeySequence(QString::fromLatin1(keys)))
                return candidate;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(_root.isValid());
        const QString real = QDir(_root.path()).filePath(QStringLiteral("Kivo Tools (it's \"here\")"));
        const AppDirs dirs = make_app_dirs(real, real);
        QVERIFY(QDir().mkpath(dirs.record_dir));
        install_app_dirs(dirs);
    }

    void init() {
        _clocks = std::make_shared<ManualClocks>();
        _dialogs = std::make_shared<int>(0);
        MonitorSeams seams = test_seams(_clocks);
        seams.save_dialog = [dialogs = _dialogs](QWidget*, const QString&, const QString&, const QString&) {
            ++*dialogs;
            return QString();
        };
        _window = std::make_unique<KivoSerialMonitor>(seams);
    }
    void cleanup() { _window.reset(); }

    void styleWritesArrowsAndSetsTheSheet() {
        const QDir data(app_dirs().kivofiles_dir);
        QCOMPARE(QImage(data.filePath(ARROW_DOWN_FILE)).size(), QSize(12, 8));
        QCOMPARE(QImage(data.filePath(ARROW_UP_FILE)).size(), QSize(12, 8));
        const QString sheet =
            window_style_sheet(data.filePath(ARROW_DOWN_FILE), data.filePath(ARROW_UP_FILE));
        QCOMPARE(window().styleSheet(), sheet);
        QVERIFY(sheet.contains(QStringLiteral("url(\"")));
    }

    void arrowsShowInTheWindowsComboBoxesAndSpinBox() {
        window()._on_mode_changed(true);
        show_window();
        QVERIFY2(count_arrow_blue(window().baud_cb, 30) >= 8, "baud rate combo box has no arrow");
        QVERIFY2(count_arrow_blue(window().bits_cb, 30) >= 8, "data bits combo box has no arrow");
        QVERIFY2(count_arrow_blue(window().intv, 20) >= 16, "interval spin box lacks its arrows");
    }

    void startingLooks() {
        show_window();
        QCOMPARE(window().conn_btn->objectName(), QStringLiteral("conn_off"));
        QVERIFY(is_pale_blue_face(face_colour(window().conn_btn)));
        // stop_off is white, rec_off white with a grey border.
        QCOMPARE(face_colour(window().stop_btn), QColor(Qt::white));
        QCOMPARE(face_colour(window().rec_btn), QColor(Qt::white));
    }

    void restyleShowsTheNewLookAtOnce() {
        show_window();
        const QColor closed = face_colour(window().conn_btn);
        QVERIFY2(is_pale_blue_face(closed), qPrintable(closed.name()));

        // A new name alone leaves the old look on screen ...
        window().conn_btn->setObjectName(QStringLiteral("conn_on"));
        QCOMPARE(face_colour(window().conn_btn), closed);
        window().conn_btn->setObjectName(QStringLiteral("conn_off"));

        // ... the open-port look renames and restyles, and shows green at once.
        window()._apply_port_open_ui();
        const QColor open = face_colour(window().conn_btn);
        QVERIFY2(is_green_face(open), qPrintable(open.name()));
        // The other buttons keep their looks.
        QCOMPARE(face_colour(window().stop_btn), QColor(Qt::white));

        window()._apply_port_closed_ui();
        QVERIFY(is_pale_blue_face(face_colour(window().conn_btn)));
    }

    // A restyle reaches the state buttons only: the monitor keeps its font and
    // so its laid-out document, however much it holds.
    void restyleLeavesTheMonitorAlone() {
        show_window();
        window()._append_monitor(QStringLiteral("data\n").repeated(1000), true);
        MonitorRelayoutWatch watch(window().monitor);
        window()._apply_port_open_ui();
        window()._toggle_stop();
        window()._toggle_stop();
        window()._apply_port_closed_ui();
        QCOMPARE(watch.changes, 0);
        QVERIFY(is_pale_blue_face(face_colour(window().conn_btn)));
        QCOMPARE(face_colour(window().stop_btn), QColor(Qt::white));
    }

    // A right-click as the platform delivers it, through the window: the menu opens
    // with its corner at the pointer.
    void contextMenuOpensAtThePointer() {
        show_window();
        const QPoint click(20, 30); // in the monitor's viewport, where the text is
        QPointer<QMenu> shown;
        QPoint at;
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (shown) {
                opened = true;
                at = shown->pos();
                shown->close();
            }
        });
        QTest::mouseClick(window().windowHandle(), Qt::RightButton, {},
                          window().monitor->viewport()->mapTo(&window(), click));
        QVERIFY(opened);
        QVERIFY(shown.isNull()); // closed and gone once the click has been handled
        QCOMPARE(at, window().monitor->viewport()->mapToGlobal(click));
    }

    // Greyed items show that they cannot act; the ones that can keep the menu's dark text.
    void contextMenuDimsDisabledItems() {
        show_window();
        QApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        window().monitor->moveCursor(QTextCursor::End); // no selection: Cut, Copy, Delete are off
        QImage picture;
        QMap<QString, QRect> item_rects;
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            picture = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (QAction* action : menu->actions())
                item_rects[action->text()] = menu->actionGeometry(action);
            QVERIFY(!menu->actions().at(3)->isEnabled()); // Cut
            menu->close();
        });
        QTest::mouseClick(window().windowHandle(), Qt::RightButton, {},
                          window().monitor->viewport()->mapTo(&window(), QPoint(40, 40)));
        QVERIFY(opened);

        // The darkest pixel of an item is the colour of its text.
        const auto text_lightness = [&](const QString& item) {
            const QRect area = item_rects.value(item);
            int darkest = 255;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    darkest = std::min(darkest, QColor(picture.pixel(x, y)).lightness());
            return darkest;
        };
        for (const char* enabled : {"Undo", "Paste", "Select All", "Clear All"})
            QVERIFY2(text_lightness(enabled) < 60, enabled);
        for (const char* disabled : {"Redo", "Cut", "Copy", "Delete"})
            QVERIFY2(text_lightness(disabled) > 140, disabled);
    }

    // Each combo box's list marks the current and hovered item with the pale blue bar,
    // its text left dark and readable.
    void comboPopupHighlightIsPaleBlue_data() {
        QTest::addColumn<QString>("combo");
        QTest::newRow("baud rate") << "baud_cb";
        QTest::newRow("line ending") << "line_cb";
        QTest::newRow("data bits") << "bits_cb";
        QTest::newRow("parity") << "parity_cb";
        QTest::newRow("stop bits") << "stop_cb";
    }

    void comboPopupHighlightIsPaleBlue() {
        QFETCH(QString, combo);
        window()._on_mode_changed(combo == "bits_cb" || combo == "parity_cb" || combo == "stop_cb");
        show_window();
        KivoSerialMonitor& w = window();
        const QMap<QString, QComboBox*> boxes{{"baud_cb", w.baud_cb},
                                              {"line_cb", w.line_cb},
                                              {"bits_cb", w.bits_cb},
                                              {"parity_cb", w.parity_cb},
                                              {"stop_cb", w.stop_cb}};
        QComboBox* box = boxes.value(combo);
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->currentIndex().row(), box->currentIndex());

        const QRect item = list->visualRect(list->currentIndex());
        const QImage picture = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(picture.pixel(item.left() + 4, item.top() + 3)), QColor(0xe3, 0xf2, 0xff));
        int darkest = 255;
        for (int x = item.left(); x <= item.right(); ++x)
            darkest = std::min(darkest, QColor(picture.pixel(x, item.center().y())).lightness());
        QVERIFY2(darkest < 80, "the highlighted item's text is not dark");
        box->hidePopup();
    }

    // The record button's text keeps clear of its border in both looks.
    void recTextFitsInsideItsBorder_data() {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("text");
        QTest::newRow("recording") << "rec_on" << REC_ON_TEXT + QStringLiteral("  00:04");
        QTest::newRow("not recording") << "rec_off" << REC_OFF_TEXT;
    }

    void recTextFitsInsideItsBorder() {
        QFETCH(QString, look);
        QFETCH(QString, text);
        show_window();
        QPushButton* rec = window().rec_btn;
        rec->setText(text);
        rec->setObjectName(look);
        window()._restyle();
        QTRY_COMPARE(rec->width(), rec->sizeHint().width());
        QCOMPARE(rec->height(), 32);

        // Across the middle of the button, between its 2-px side borders: the face, then
        // the text, then the face again.
        const QImage picture = rec->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor face(picture.pixel(picture.width() / 2, 3));
        int first = picture.width(), last = -1;
        for (int y = 8; y < picture.height() - 8; ++y)
            for (int x = 2; x < picture.width() - 2; ++x) {
                const QColor c(picture.pixel(x, y));
                if (std::abs(c.lightness() - face.lightness()) > 40 || std::abs(c.red() - face.red()) > 40) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        QVERIFY(last > first);
        QVERIFY2(first >= 2 + 6, qPrintable(QStringLiteral("text starts at x = %1").arg(first)));
        QVERIFY2(last <= picture.width() - 3 - 6,
                 qPrintable(QStringLiteral("text ends at x = %1 of %2").arg(last).arg(picture.width())));
    }

    void shortcutsBelongToTheWindow() {
        for (const char* keys : {"Ctrl+L", "Ctrl+S"}) {
            QShortcut* found = shortcut(keys);
            QVERIFY2(found, keys);
            QCOMPARE(found->parent(), &window());
            QCOMPARE(found->context(), Qt::WindowShortcut);
        }
    }

    void ctrlLClearsFromAnyControl_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("command field") << "cmd_in";
        QTest::newRow("monitor") << "monitor";
        QTest::newRow("combo box") << "baud_cb";
    }

    void ctrlLClearsFromAnyControl() {
        QFETCH(QString, focus);
        show_window();
        QWidget* target = focus_on(focus);
        QTRY_VERIFY(target->hasFocus());
        window()._append_monitor(QStringLiteral("OK\n"));
        QVERIFY(!window().monitor->toPlainText().isEmpty());

        QTest::keyClick(target, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(window().monitor->toPlainText(), QString());
        QVERIFY(!window().monitor->document()->isUndoAvailable());
    }

    void ctrlSSavesFromAnyControl_data() { ctrlLClearsFromAnyControl_data(); }

    void ctrlSSavesFromAnyControl() {
        QFETCH(QString, focus);
        show_window();
        QWidget* target = focus_on(focus);
        QTRY_VERIFY(target->hasFocus());

        QSignalSpy saves(shortcut("Ctrl+S"), &QShortcut::activated);
        const auto shown =
            run_closing_messages([&] { QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(saves.count(), 1);
        QCOMPARE(*_dialogs, 1);
        QVERIFY(shown.empty()); // cancelling the dialog reports nothing
    }

    void ctrlSWithEmptyMonitorSaysSo() {
        show_window();
        window().monitor->clear();
        window().cmd_in->setFocus();
        QTRY_VERIFY(window().cmd_in->hasFocus());

        const auto shown =
            run_closing_messages([&] { QTest::keyClick(window().cmd_in, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(*_dialogs, 0);
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].text, QStringLiteral("No content to save."));
    }
};

QTEST_MAIN(WindowLookTest)
#include "tst_window_look.moc"
