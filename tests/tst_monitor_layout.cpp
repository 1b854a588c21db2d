// The monitor's own layout draws a long line of plain text from its visible
// columns only and keeps every line equally tall; what the user sees and
// where a click lands stay as in a plain text edit.
#include "app/kivo_serial_monitor.h"
#include "capture/monitor_layout.h"
#include "support/paint_counter.h"
#include "support/window_fixture.h"
#include "widgets/steady_scroll_bar.h"

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// A plain text edit that looks like the monitor and holds the same text.
std::unique_ptr<QTextEdit> plain_edit_like(const KivoSerialMonitor& window, const QString& text) {
    auto plain = std::make_unique<QTextEdit>();
    plain->setLineWrapMode(QTextEdit::NoWrap);
    plain->setStyleSheet(window.styleSheet());
    plain->setFont(window.monitor->font());
    plain->resize(window.monitor->size());
    plain->show();
    plain->setPlainText(text);
    return plain;
}

QImage shown_pixels(QWidget* viewport) {
    return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A received hex line of the given number of bytes, as HEX mode shows it.
QString hex_line(int bytes, int seed) {
    QStringList hex;
    for (int i = 0; i < bytes; ++i)
        hex << QStringLiteral("%1").arg((i * 37 + seed) % 256, 2, 16, QLatin1Char('0')).toUpper();
    return hex.join(QLatin1Char(' '));
}

// Scrolls both to the same place and gives both the same selection.
void show_alike(QTextEdit* monitor, QTextEdit* plain, int x, int y, int anchor, int position) {
    for (QTextEdit* edit : {monitor, plain}) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->horizontalScrollBar()->setValue(x);
        edit->verticalScrollBar()->setValue(y);
    }
}

// A window shown at a fixed size, with an empty monitor.
std::unique_ptr<KivoSerialMonitor> shown_window() {
    auto window = std::make_unique<KivoSerialMonitor>(test_seams(std::make_shared<ManualClocks>()));
    window->resize(900, 600);
    window->show();
    window->monitor->clear();
    return window;
}

} // namespace

class MonitorLayoutTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void columnWindowCoversTheViewWithAMargin_data() {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("start of a long line") << 0.0 << 800.0 << 3071 << 0 << 128;
        QTest::newRow("scrolled right") << 8000.0 << 8800.0 << 3071 << 960 << 1152;
        QTest::newRow("line ends in view") << 8000.0 << 8800.0 << 1050 << 960 << 1050;
        QTest::newRow("line ends left of view") << 8000.0 << 8800.0 << 500 << 448 << 500;
        QTest::newRow("short line") << 0.0 << 800.0 << 20 << 0 << 20;
    }
    void columnWindowCoversTheViewWithAMargin() {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(int, columns);
        QFETCH(int, first);
        QFETCH(int, last);
        const ColumnWindow window = visible_column_window(left, right, 8, columns);
        QCOMPARE(window.first, first);
        QCOMPARE(window.last, last);
    }

    void paragraphLinesAreCounted() {
        const QString ls(QChar(QChar::LineSeparator));
        const ParagraphLines counted = count_paragraph_lines(QString("ab" + ls + "\tc" + ls + "xyz"), 10);
        QCOMPARE(counted.lines, 3);
        QCOMPARE(counted.widest_cells, 11);
        QVERIFY(!counted.right_to_left);
        QVERIFY(count_paragraph_lines(QString::fromUtf8("\u0645\u0631"), 8).right_to_left);
        QVERIFY(!count_paragraph_lines(QString::fromUtf8("\U0001F44D\U0001F3FD \u00e9"), 8).right_to_left);
        QCOMPARE(count_paragraph_lines(QString(), 8).lines, 1);
    }

    // Long hex lines drawn from their visible columns look as a plain text
    // edit draws them whole: at the start, in the middle, scrolled far
    // right, with selections that cross the edge of the columns laid out
    // and run on into the next lines.
    void longLinesLookAsWhole_data() {
        QTest::addColumn<double>("scroll"); // share of the horizontal range
        QTest::addColumn<int>("anchor");    // selection, in characters from the start
        QTest::addColumn<int>("position");
        QTest::newRow("start, no selection") << 0.0 << 0 << 0;
        QTest::newRow("far right, no selection") << 1.0 << 0 << 0;
        QTest::newRow("middle, selection from the left into view") << 0.5 << 10 << 4700;
        QTest::newRow("middle, selection from view into the next lines") << 0.5 << 4650 << 9300;
        QTest::newRow("far right, selection across line ends") << 1.0 << 2500 << 7000;
    }
    void longLinesLookAsWhole() {
        QFETCH(double, scroll);
        QFETCH(int, anchor);
        QFETCH(int, position);
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString text;
        // Pieces of several lines each, and lines of different lengths.
        for (int i = 0; i < 8; ++i) {
            const QString piece = hex_line(1024 - i * 40, i) + QLatin1Char('\n') + hex_line(600, i) + '\n';
            window._append_monitor(piece, true);
            text += piece;
        }
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window, text);
        QCoreApplication::processEvents();
        QScrollBar* bar = window.monitor->horizontalScrollBar();
        QCOMPARE(bar->maximum(), plain->horizontalScrollBar()->maximum());
        show_alike(window.monitor, plain.get(), int(scroll * bar->maximum()), 0, anchor, position);
        QCOMPARE(shown_pixels(window.monitor->viewport()), shown_pixels(plain->viewport()));

        // Only the visible columns were laid out.
        const auto* layout = static_cast<const MonitorLayout*>(window.monitor->document()->documentLayout());
        QVERIFY(layout->cached_rows() > 0);
        QVERIFY(layout->cached_rows() <= MONITOR_CACHED_ROWS);
    }

    // Rows of plain text are drawn as bare glyphs, without a text layout,
    // and look exactly as a plain text edit draws them; a selection over
    // them is drawn through a layout, as before.
    void plainRowsLookAsTheToolkitDrawsThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selected"); // characters selected from the start
        QTest::newRow("numbered lines") << QStringLiteral("L000017 #$%&'()*+,-./0123456789:;<=>?@ABC\n"
                                                          "L000018 [\\]^_`abcdefghijklmnopq{|}~\n")
                                        << 0;
        QTest::newRow("runs of spaces, Latin-1") << QString::fromUtf8("  a   b\u00e9\u00fc\u00df  \u00a9 x  \nend\n")
                                                 << 0;
        QTest::newRow("hex bytes") << hex_line(90, 3) + QLatin1Char('\n') << 0;
        QTest::newRow("selection in a plain row") << QStringLiteral("first row\nsecond row\nthird\n") << 7;
    }
    void plainRowsLookAsTheToolkitDrawsThem() {
        QFETCH(QString, text);
        QFETCH(int, selected);
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window._append_monitor(text, true);
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window, text);
        QCoreApplication::processEvents();
        show_alike(window.monitor, plain.get(), 0, 0, 0, selected);
        QCOMPARE(shown_pixels(window.monitor->viewport()), shown_pixels(plain->viewport()));
        const auto* layout = static_cast<const MonitorLayout*>(window.monitor->document()->documentLayout());
        QVERIFY(layout->cached_rows() > 0);
        if (selected == 0)
            QCOMPARE(layout->laid_out_rows(), 0);
        else
            QVERIFY(layout->laid_out_rows() > 0);
    }

    // While the view follows the data with the handle at its least length,
    // the scroll bar's new ranges change none of its pixels and it is not
    // repainted; what the window shows of it stays what it would paint. A
    // move of the handle repaints it.
    void scrollBarRepaintsOnlyWhenItsLookChanges() {
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = qobject_cast<SteadyScrollBar*>(window.monitor->verticalScrollBar());
        QVERIFY(bar);
        const auto append_lines = [&](int first) {
            QString piece;
            for (int i = first; i < first + 90; ++i)
                piece += QStringLiteral("L%1 #$%&'()*+,-./0123456789:;<=>?@ABC\n").arg(i, 7, 10, QLatin1Char('0'));
            window._append_monitor(piece, true);
            QCoreApplication::processEvents();
        };
        for (int tick = 0; tick < 40; ++tick)
            append_lines(tick * 90);
        const int paints = bar->paints();
        const int maximum = bar->maximum();
        QVERIFY(paints > 0);
        for (int tick = 40; tick < 50; ++tick)
            append_lines(tick * 90);
        QVERIFY(bar->maximum() > maximum);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->paints(), paints);
        const QRect on_window(bar->mapTo(&window, QPoint()), bar->size());
        const auto shown = [&] {
            return window.screen()->grabWindow(window.winId()).toImage().copy(on_window).convertToFormat(
                QImage::Format_RGB32);
        };
        const QImage kept = shown();
        window.repaint();
        QCOMPARE(kept, shown());

        window.monitor->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(bar->paints() > paints);
    }

    // With both scroll bars shown (long HEX lines) the scroll area raises
    // each bar's box above the other at every change of the text's length,
    // which repaints the boxes. They are filled with the pane's white, so
    // the pane and the window beneath are not repainted with them, and they
    // look as the pane showing through them did.
    void scrollBarBoxesRepaintWithoutThePane() {
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto append_lines = [&](int seed) {
            window._append_monitor(hex_line(1024, seed) + QLatin1Char('\n') + hex_line(1024, seed + 1) + '\n', true);
            QCoreApplication::processEvents();
        };
        for (int i = 0; i < 40; ++i)
            append_lines(i);
        QVERIFY(window.monitor->horizontalScrollBar()->isVisible());
        QVERIFY(window.monitor->verticalScrollBar()->isVisible());
        const PaintCounter pane(window.monitor);
        for (int i = 40; i < 50; ++i)
            append_lines(i);
        QCOMPARE(pane.paints, 0);

        const QImage filled = window.monitor->grab().toImage();
        for (QScrollBar* bar : {window.monitor->horizontalScrollBar(), window.monitor->verticalScrollBar()})
            bar->parentWidget()->setAutoFillBackground(false);
        QCOMPARE(window.monitor->grab().toImage(), filled);
    }

    // Right-to-left text stands at the pane's right edge, as in a plain text
    // edit, also once the window is made wider after it arrived, and Latin
    // text appended after it does not make the layout forget that.
    void rightToLeftTextFollowsTheWidth() {
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627\nplain line\n");
        window._append_monitor(text.left(6), true);
        window._append_monitor(text.mid(6), true);
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window, text);
        window.resize(1300, 600);
        QCoreApplication::processEvents();
        plain->resize(window.monitor->size());
        const int end = int(text.size());
        show_alike(window.monitor, plain.get(), 0, 0, end, end);
        QCoreApplication::processEvents();
        // The right-to-left row: the document margin and one line.
        const auto rtl_row = [&](QTextEdit* edit) {
            const QImage shown = shown_pixels(edit->viewport());
            return shown.copy(0, 0, shown.width(), int(4 + window.monitor->line_height()));
        };
        QCOMPARE(rtl_row(window.monitor), rtl_row(plain.get()));
    }

    // Typing into a line in the middle of a paragraph, and undoing it,
    // shows as in a plain text edit: the rows drawn before are not reused.
    void typingMidParagraphRedrawsItsRows() {
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = QStringLiteral("first line\nsecond line\nthird line\n");
        window._append_monitor(text, true);
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window, text);
        QCoreApplication::processEvents();
        for (QTextEdit* edit : {static_cast<QTextEdit*>(window.monitor), plain.get()}) {
            shown_pixels(edit->viewport()); // draws and caches the rows
            QTextCursor cursor(edit->document());
            cursor.setPosition(15); // inside "second"
            edit->setTextCursor(cursor);
            QTest::keyClicks(edit, QStringLiteral("XYZ"));
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QCOMPARE(window.monitor->toPlainText(), plain->toPlainText());
        QCOMPARE(shown_pixels(window.monitor->viewport()), shown_pixels(plain->viewport()));
        window.monitor->undo();
        plain->undo();
        QCOMPARE(window.monitor->toPlainText(), plain->toPlainText());
        QCOMPARE(shown_pixels(window.monitor->viewport()), shown_pixels(plain->viewport()));
    }

    // Every line is as tall as the font's: a glyph from a taller fallback
    // font is cut at its row's edges instead of being drawn over the next
    // row. Each row looks as the same line does in a plain text edit, where
    // such a line is taller and pushes the lines below it down.
    void tallGlyphStaysInItsRow() {
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text =
            QString::fromUtf8("above gjpqy\n\U0001F44D\U0001F3FD tall \U0001F1E9\U0001F1EA\nbelow "
                              "\u00c5\u00c9\n");
        window._append_monitor(text, true);
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window, text);
        window.monitor->setTextCursor(QTextCursor(window.monitor->document()));
        plain->setTextCursor(QTextCursor(plain->document()));
        QCoreApplication::processEvents();

        const double line_height = window.monitor->line_height();
        const QTextDocument* plain_document = plain->document();
        // The case exists only where a fallback font's line is taller than the
        // monitor font's (with a colour emoji face, as the set-up installs, on
        // most systems); elsewhere there is nothing to cut.
        if (!(plain_document->findBlockByNumber(1).layout()->lineAt(0).height() > line_height))
            QSKIP("no fallback glyph here is taller than the monitor's line");
        const QImage shown = shown_pixels(window.monitor->viewport());
        const QImage reference = shown_pixels(plain->viewport());
        const int margin = int(window.monitor->document()->documentMargin());
        for (int row = 0; row < 3; ++row) {
            const int top = margin + int(row * line_height);
            const int plain_top = int(plain_document->findBlockByNumber(row).layout()->position().y());
            const QRect band(0, top, shown.width(), int(line_height));
            QCOMPARE(shown.copy(band), reference.copy(band.translated(0, plain_top - top)));
        }
        QCOMPARE(window.monitor->document()->documentLayout()->documentSize().height(),
                 2 * margin + window.monitor->document()->lineCount() * line_height);
    }

    // A click lands where it does in a plain text edit: mid-row in a line
    // that shares its paragraph with others, past the end of a short line,
    // and in a long hex line scrolled to the right.
    void clickPlacesTheCursorAsInAPlainTextEdit_data() {
        QTest::addColumn<double>("scroll");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("x");
        QTest::newRow("mid-row") << 0.0 << 1 << 0.4;
        QTest::newRow("past a short line's end") << 0.0 << 2 << 0.9;
        QTest::newRow("hex line scrolled right") << 0.7 << 4 << 0.5;
        QTest::newRow("last line") << 0.0 << 5 << 0.2;
    }
    void clickPlacesTheCursorAsInAPlainTextEdit() {
        QFETCH(double, scroll);
        QFETCH(int, row);
        QFETCH(double, x);
        const std::unique_ptr<KivoSerialMonitor> owned = shown_window();
        KivoSerialMonitor& window = *owned;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = QStringLiteral("[09:05:03.123] first line of the piece\nsecond, a longer line "
                                            "of the same piece\nok\n") +
                             hex_line(900, 1) + '\n' + hex_line(1000, 2) + QStringLiteral("\nend");
        window._append_monitor(text.left(60), true);
        window._append_monitor(text.mid(60), true);
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window, text);
        QCoreApplication::processEvents();
        show_alike(window.monitor, plain.get(),
                   int(scroll * window.monitor->horizontalScrollBar()->maximum()), 0, 0, 0);

        const QPoint at(
            int(x * window.monitor->viewport()->width()),
            int(window.monitor->document()->documentMargin() + (row + 0.5) * window.monitor->line_height()));
        QTest::mouseClick(window.monitor->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(window.monitor->textCursor().position(), plain->textCursor().position());
        QCOMPARE(window.monitor->cursorRect(), plain->cursorRect());
    }
};

QTEST_MAIN(MonitorLayoutTest)
#include "tst_monitor_layout.moc"
