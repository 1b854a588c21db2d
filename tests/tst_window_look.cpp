// The window's look and keys: style sheet and arrow images at start, restyle on a
// changed button name, the monitor menu and the Ctrl+L / Ctrl+S shortcuts.
#include "app/button_text.h"
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/pictograph_fonts.h"
#include "app/window_style.h"
#include "app/window_texts.h"
#include "support/window_fixture.h"
#include "widgets/combo3d.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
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
        QCOMPARE(QImage(data.filePath(CHECK_FILE)).size(), QSize(16, 16));
        const QString sheet =
            window_style_sheet({data.filePath(ARROW_DOWN_FILE), data.filePath(ARROW_UP_FILE),
                                data.filePath(CHECK_FILE), pictograph_button_families(WINDOW_FONT_FAMILIES)});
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
        // The button holds the width of its widest text, never less than this one's.
        QTRY_COMPARE(rec->width(), std::max(rec->sizeHint().width(), rec->minimumWidth()));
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

    // A state button keeps the width of its widest text: nothing in the port row or the
    // toolbar moves as Connect, Stop and REC change, and every text still fits.
    void stateButtonsKeepTheirWidths() {
        KivoSerialMonitor& w = window();
        show_window();
        const auto places = [&w] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QList<QRect> rects{w.baud_cb->geometry(), w.auto_chk->geometry()};
            for (QPushButton* button : w.findChildren<QPushButton*>())
                rects << button->geometry();
            return rects;
        };
        const auto fits = [](QPushButton* button) { return button->width() >= button->sizeHint().width(); };
        const QList<QRect> before = places();

        w._apply_port_open_ui();
        w._toggle_stop();
        w.rec_btn->click();
        QVERIFY(w._record_on);
        QCOMPARE(places(), before);
        for (const int seconds : {1, 11 * 60 + 11, 59 * 60 + 59, 88 * 60 + 8}) {
            w.rec_secs = seconds - 1;
            w._tick_rec();
            QCOMPARE(places(), before);
            QVERIFY2(fits(w.rec_btn), qPrintable(w.rec_btn->text()));
        }
        QVERIFY(fits(w.conn_btn));
        QVERIFY(fits(w.stop_btn));

        w.rec_btn->click();
        w._toggle_stop();
        w._apply_port_closed_ui();
        QCOMPARE(places(), before);
    }

    // Pictographs are drawn from a colour emoji face where one is installed, and the
    // letters and digits beside them never are (emoji faces carry digits too).
    void pictographsComeFromAColourFace() {
        const QStringList families = pictograph_button_families(WINDOW_FONT_FAMILIES);
        QCOMPARE(families.mid(0, 3), WINDOW_FONT_FAMILIES.mid(0, 3));
        QCOMPARE(families.last(), QStringLiteral("sans-serif"));
        QString colour;
        for (const QString& emoji : COLOUR_EMOJI_FAMILIES)
            if (QFontDatabase::hasFamily(emoji) && colour.isEmpty())
                colour = emoji;
        if (colour.isEmpty())
            QSKIP("no colour emoji face is installed");

        QFont font;
        font.setFamilies(families);
        font.setPixelSize(14);
        QTextLayout layout(QString::fromUtf8("\U0001F4CA CSV 09:41"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype colour_glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.rawFont().familyName() == colour)
                colour_glyphs += run.glyphIndexes().size();
        QCOMPARE(colour_glyphs, 1);
    }

    // Whatever face draws a pictograph, a button is as tall as its words alone make it.
    void pictographsLeaveTheButtonHeights() {
        KivoSerialMonitor& w = window();
        show_window();
        for (QPushButton* button : w.findChildren<QPushButton*>()) {
            const QString words = text_without_pictograph(button->text());
            if (words == button->text() || button->objectName().startsWith(QStringLiteral("rec")) ||
                button->objectName().startsWith(QStringLiteral("stop")))
                continue;
            QPushButton plain(words, &w);
            plain.setObjectName(button->objectName());
            plain.ensurePolished();
            QCOMPARE(button->height(), plain.sizeHint().height());
        }
    }

    // The monitor's scroll bars show a handle a user can see and grab: at least 8 px
    // across, in the window's blue, darker under the pointer.
    void scrollBarHandleIsVisibleAndGrabbable() {
        KivoSerialMonitor& w = window();
        w._append_monitor(QStringLiteral("a line of the log\n").repeated(400));
        show_window();
        QScrollBar* bar = w.monitor->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        bar->setValue(bar->maximum() / 2);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect groove =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QVERIFY2(bar->width() >= 12, qPrintable(QString::number(bar->width())));
        QVERIFY2(handle.height() >= 30, qPrintable(QString::number(handle.height())));
        QVERIFY(groove.contains(handle));

        const auto colour_at = [bar](const QPoint& at) { return QColor(bar->grab().toImage().pixel(at)); };
        const QPoint centre = handle.center();
        const QColor resting = colour_at(centre);
        QCOMPARE(resting, QColor(0x9c, 0xcf, 0xff));
        // The handle spans at least 8 px across its middle.
        int across = 0;
        const QImage picture = bar->grab().toImage();
        for (int x = 0; x < picture.width(); ++x)
            across += QColor(picture.pixel(x, centre.y())) == resting ? 1 : 0;
        QVERIFY2(across >= 8, qPrintable(QString::number(across)));
        // The track is set off from the monitor's white.
        QCOMPARE(colour_at(QPoint(centre.x(), handle.bottom() + 6)), QColor(0xea, 0xf4, 0xff));

        QTest::mouseMove(bar, centre);
        QTRY_COMPARE(colour_at(centre), QColor(0x4a, 0x9e, 0xff));
    }

    // The checked Auto-Scroll box shows a white tick on its blue fill, not the fill alone.
    void checkedBoxShowsATick() {
        KivoSerialMonitor& w = window();
        show_window();
        QStyleOptionButton option;
        option.initFrom(w.auto_chk);
        const QRect box =
            w.auto_chk->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w.auto_chk);
        const auto count = [&](bool checked) {
            w.auto_chk->setChecked(checked);
            const QImage picture = w.auto_chk->grab().toImage();
            int white = 0, blue = 0;
            for (int y = box.top() + 4; y <= box.bottom() - 4; ++y)
                for (int x = box.left() + 4; x <= box.right() - 4; ++x) {
                    const QColor c(picture.pixel(x, y));
                    white += c.lightness() > 240 ? 1 : 0;
                    blue += c == QColor(0x4a, 0x9e, 0xff) ? 1 : 0;
                }
            return std::pair{white, blue};
        };
        const auto [white_on, blue_on] = count(true);
        QVERIFY2(blue_on > 20 && white_on > 8,
                 qPrintable(QStringLiteral("%1 %2").arg(white_on).arg(blue_on)));
        const auto [white_off, blue_off] = count(false);
        QCOMPARE(blue_off, 0);
        QVERIFY(white_off > white_on);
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
