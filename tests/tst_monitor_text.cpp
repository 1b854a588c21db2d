// The monitor keeps a received piece's lines in one paragraph; what it shows,
// copies, exports and undoes stays as if each line had its own.
#include "app/kivo_serial_monitor.h"
#include "capture/monitor_document.h"
#include "capture/monitor_line_selection.h"
#include "capture/monitor_text.h"
#include "support/paint_counter.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// U+2028, which breaks a line without starting a new paragraph. The expected runs use it wherever
// a break stays inside a paragraph.
const QString LS(QChar(QChar::LineSeparator));

QList<MonitorRun> runs(std::initializer_list<std::pair<QString, RunEnd>> list) {
    QList<MonitorRun> out;
    for (const auto& [text, end] : list)
        out.append({text, end});
    return out;
}

// A plain text edit that looks like the monitor, to compare against.
std::unique_ptr<QTextEdit> plain_edit_like(const KivoSerialMonitor& window) {
    auto plain = std::make_unique<QTextEdit>();
    plain->setLineWrapMode(QTextEdit::NoWrap);
    // The plain edit has no parent and so inherits nothing from the window; style sheet, font and
    // size are all copied, because any difference would show up in the pixel comparison.
    plain->setStyleSheet(window.styleSheet());
    plain->setFont(window.monitor->font());
    plain->resize(window.monitor->size());
    plain->show();
    return plain;
}

// What a text area shows on screen, in one pixel format whether it is painted opaque or not.
QImage shown_pixels(QWidget* viewport) {
    return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Lets a list of runs be stored as a test data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(QList<MonitorRun>)

class MonitorTextTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void planKeepsAPiecesLinesInOneParagraph_data() {
        QTest::addColumn<QString>("text");
        // Number of characters the unfinished last line already holds before the piece arrives; it
        // counts towards the fold length.
        QTest::addColumn<int>("open_line");
        QTest::addColumn<QList<MonitorRun>>("planned");
        const QString a1000(1000, u'a');
        const QString b100(100, u'b');
        // The inner break becomes a line separator and only the last break ends the run, so two
        // lines make one paragraph.
        QTest::newRow("two lines") << "a\nb\n" << 0 << runs({{"a" + LS + "b", RunEnd::LineBreak}});
        QTest::newRow("tail stays open")
            << "a\nb\nc" << 0 << runs({{"a" + LS + "b", RunEnd::LineBreak}, {"c", RunEnd::None}});
        QTest::newRow("no break") << "abc" << 5 << runs({{"abc", RunEnd::None}});
        QTest::newRow("lone break") << "\n" << 0 << runs({{"", RunEnd::LineBreak}});
        QTest::newRow("empty lines") << "a\n\nb\n" << 0 << runs({{"a" + LS + LS + "b", RunEnd::LineBreak}});
        QTest::newRow("CR LF is one break") << "a\r\nb\r\n"
                                            << 0 << runs({{"a" + LS + "b", RunEnd::LineBreak}});
        QTest::newRow("lone CR") << "a\rb\r" << 0 << runs({{"a" + LS + "b", RunEnd::LineBreak}});
        // The first CR is a break of its own and CR LF is the second. The first turns into a
        // separator, the second ends the run after an empty line, and "b" stays open.
        QTest::newRow("CR CR LF") << "a\r\r\nb" << 0
                                  << runs({{"a" + LS, RunEnd::LineBreak}, {"b", RunEnd::None}});
        QTest::newRow("separators") << QString("a\u2029b\u2028c\ufdd0") << 0
                                    << runs({{"a" + LS + "b" + LS + "c", RunEnd::LineBreak}});
        // 1100 characters on an open line: the first 1024, which are 1000 a and 24 b, fill a
        // paragraph, and the other 76 b stay open.
        QTest::newRow("open line folds")
            << a1000 + b100 << 0
            << runs({{a1000 + b100.left(24), RunEnd::Fold}, {b100.mid(24), RunEnd::None}});
        // The line already holds 1000, so 24 more characters reach 1024 and the fold comes there.
        QTest::newRow("fold counts what the line held")
            << b100 << 1000 << runs({{b100.left(24), RunEnd::Fold}, {b100.mid(24), RunEnd::None}});
        // The line would hold 3000 characters, but its break arrives in this same piece, so it
        // can't grow further and is kept whole.
        QTest::newRow("a line that ends never folds")
            << a1000 + a1000 + "\nx" << 1000
            << runs({{a1000 + a1000, RunEnd::LineBreak}, {"x", RunEnd::None}});
        // With no room left the plan starts with an empty run that only folds, and the text goes
        // into the next paragraph.
        QTest::newRow("full open line folds at once")
            << "xy" << 1024 << runs({{"", RunEnd::Fold}, {"xy", RunEnd::None}});
        // 2100 characters split into 1024, 1024 and 52. The finished line before them is a run of
        // its own, ended by a real break and not a fold.
        QTest::newRow("a long tail folds") << "z\n" + QString(2100, u'c') << 0
                                           << runs({{"z", RunEnd::LineBreak},
                                                    {QString(1024, u'c'), RunEnd::Fold},
                                                    {QString(1024, u'c'), RunEnd::Fold},
                                                    {QString(52, u'c'), RunEnd::None}});
        QTest::newRow("whole lines in the middle never fold")
            << "x\n" + a1000 + a1000 + "\ny\n"
            << 0 << runs({{"x" + LS + a1000 + a1000 + LS + "y", RunEnd::LineBreak}});
        // A fold never falls between a letter and its combining mark or
        // inside a surrogate pair.
        QTest::newRow("combining mark")
            << QString(1023, u'a') + QString("e\u0301f") << 0
            << runs({{QString(1023, u'a'), RunEnd::Fold}, {QString("e\u0301f"), RunEnd::None}});
        // The emoji is two UTF-16 units, at indexes 1023 and 1024. A fold after 1024 units would
        // cut between them, so it moves back to 1023; the fold length is an upper limit, not a
        // fixed size.
        QTest::newRow("surrogate pair")
            << QString(1023, u'a') + QString::fromUtf8("\U0001F600") << 0
            << runs({{QString(1023, u'a'), RunEnd::Fold}, {QString::fromUtf8("\U0001F600"), RunEnd::None}});
    }
    void planKeepsAPiecesLinesInOneParagraph() {
        QFETCH(QString, text);
        QFETCH(int, open_line);
        QFETCH(QList<MonitorRun>, planned);
        // The plan depends only on the text and the open line's length, so no window is needed
        // here.
        QCOMPARE(plan_monitor_insert(text, open_line), planned);
    }

    // The same appends into the monitor and into a plain text edit give the
    // same plain text, copies, undo and redo steps and the same pixels, for
    // every form of line break inside a piece and across the pieces.
    void appendsReadBackAsInAPlainTextEdit_data() {
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("received lines") << QStringList{"[09:05:03.123] ASCII mode enabled\n",
                                                       "OK\r",
                                                       "first\nsecond\nthi",
                                                       "rd\n\nfourth",
                                                       "\n",
                                                       "x",
                                                       "AA BB\nCC DD\nEE\n",
                                                       "tail without break"};
        QTest::newRow("CR LF inside") << QStringList{"[t] >> Sent(13B): first\r\nsecond\n", "a\r\nb\r\n"};
        QTest::newRow("lone CR inside") << QStringList{"a\rb\rc", "d\r"};
        // CR ends one piece and LF begins the next, so they are inserted separately. What counts
        // is that the monitor treats them as the plain edit does, not that they join into one
        // break.
        QTest::newRow("CR then LF across pieces") << QStringList{"a\r", "\nb\r", "\r\n"};
        QTest::newRow("separators") << QStringList{QString("a\u2028b\u2029c"), QString("\u2029"),
                                                   QString("d\u2028")};
        QTest::newRow("frame marks") << QStringList{QString("a\ufdd0b\ufdd1c\n")};
        QTest::newRow("breaks only") << QStringList{"\r\n\r\n", "\n\r", "\r"};
    }
    void appendsReadBackAsInAPlainTextEdit() {
        QFETCH(QStringList, pieces);
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        QTextEdit* monitor = window.monitor;
        // Drops any text the window put there, along with its undo history, so that both edits
        // start level.
        monitor->clear();
        const std::unique_ptr<QTextEdit> plain = plain_edit_like(window);

        for (const QString& piece : pieces) {
            window._append_monitor(piece, true);
            // insertPlainText writes at the cursor, so the cursor goes to the end first to make
            // this an append.
            plain->moveCursor(QTextCursor::End);
            plain->insertPlainText(piece);
        }
        QCOMPARE(window.monitor->plain_text(), plain->toPlainText());
        // The base class reading agrees because these pieces are too short to fold; a fold is a
        // paragraph end, which toPlainText would report as a line break.
        QCOMPARE(monitor->toPlainText(), plain->toPlainText());

        monitor->selectAll();
        monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), plain->toPlainText());

        int steps = 0;
        // The plain edit leads and the monitor follows one step at a time, compared after each.
        // Together with the check after the loop, this proves that both histories have the same
        // number of steps.
        while (plain->document()->isUndoAvailable()) {
            QVERIFY(monitor->document()->isUndoAvailable());
            plain->undo();
            monitor->undo();
            QCOMPARE(monitor->toPlainText(), plain->toPlainText());
            ++steps;
        }
        QVERIFY(!monitor->document()->isUndoAvailable());
        // Guards against a loop that never ran, which would have compared nothing.
        QVERIFY(steps >= 1);
        while (plain->document()->isRedoAvailable()) {
            plain->redo();
            monitor->redo();
            QCOMPARE(monitor->toPlainText(), plain->toPlainText());
        }
        QVERIFY(!monitor->document()->isRedoAvailable());

        // Same look: both scrolled to the top and rendered.
        monitor->verticalScrollBar()->setValue(0);
        plain->verticalScrollBar()->setValue(0);
        // A new cursor sits at position 0 with no selection. Setting one in both edits keeps
        // highlights and differing cursor places out of the pixels.
        monitor->setTextCursor(QTextCursor(monitor->document()));
        plain->setTextCursor(QTextCursor(plain->document()));
        QCOMPARE(shown_pixels(monitor->viewport()), shown_pixels(plain->viewport()));
    }

    // Whatever a device sends is drawn as a text edit that shapes all its
    // text draws it: combining marks on their letter, flags, skin tones and
    // joined emoji as one picture, Arabic and Indic letters joined.
    void textLooksAsShapedText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain Latin, symbols, Hangul")
            << QString::fromUtf8("[09:05:03.123] >> Sent(7B): AT+RST\n"
                                 "OK\tfi ffi -> => != 0x1F {\"key\": [1, 2.5e3]} ~!@#$%^&*()_+|\n"
                                 "\u00e9\u00fc\u00df \ud55c\uad6d\uc5b4\n");
        // Control characters, among them escape, bell, delete and U+0085, have to look the same as
        // in the plain edit too.
        QTest::newRow("controls") << QString::fromUtf8("\x1b[31mred\x1b[0m\ttab\x07\x7f\u0085 \u0090x\n");
        QTest::newRow("combining mark") << QString::fromUtf8("cafe\u0301 nai\u0308ve\n");
        QTest::newRow("flag") << QString::fromUtf8("\U0001F1E9\U0001F1EA flag\n");
        QTest::newRow("skin tone") << QString::fromUtf8("\U0001F44D\U0001F3FD ok\n");
        QTest::newRow("joined emoji")
            << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467 family\n");
        QTest::newRow("Arabic") << QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645\n");
        QTest::newRow("Devanagari") << QString::fromUtf8(
            "\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937\n");
        QTest::newRow("mixed in one piece")
            << QString::fromUtf8("temp=21.5 \u00b0C cafe\u0301 \U0001F1E9\U0001F1EA\n");
    }
    void textLooksAsShapedText() {
        QFETCH(QString, text);
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        // Comes before the reference edit is made, since that copies the monitor's size.
        window.resize(900, 600);
        window.show();
        window.monitor->clear();
        window._append_monitor(text, true);
        // The reference edit takes over the monitor's font. If that font skipped shaping, both
        // sides would be drawn unshaped and the comparison would still pass.
        QVERIFY(!(window.monitor->font().styleStrategy() & QFont::PreferNoShaping));

        const std::unique_ptr<QTextEdit> shaped = plain_edit_like(window);
        // Only the look is compared here, so it doesn't matter that setPlainText resets the
        // history.
        shaped->setPlainText(text);
        window.monitor->verticalScrollBar()->setValue(0);
        window.monitor->setTextCursor(QTextCursor(window.monitor->document()));
        QCOMPARE(shown_pixels(window.monitor->viewport()), shown_pixels(shaped->viewport()));
    }

    // A line that grows without end is folded into paragraphs of bounded
    // length, so each append stays cheap; it still reads back as one line in
    // the plain text, copies of a selection, the exports and to assistive
    // technology.
    void longLineFoldsYetReadsBackWhole() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        window.monitor->clear();
        QString sent;
        // Each piece is 97 letters plus its index, so 98 or 99 characters and 3950 in all. That
        // passes the 1024 limit three times, which gives at least four paragraphs. The index makes
        // a lost or swapped piece visible.
        for (int i = 0; i < 40; ++i) {
            const QString piece = QString(97, QChar(u'a' + i % 26)) + QString::number(i);
            window._append_monitor(piece, true);
            sent += piece;
        }
        window._append_monitor(QStringLiteral("\nnext line\n"), true);
        sent += QStringLiteral("\nnext line\n");

        const QTextDocument* document = window.monitor->document();
        QVERIFY(document->blockCount() > 3);
        // A block's length counts its closing separator, hence the extra one.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            QVERIFY(block.length() <= MONITOR_FOLD_CHARS + 1);
        QCOMPARE(window.monitor->plain_text(), sent);

        window.monitor->selectAll();
        window.monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), sent);
        QTextCursor part(window.monitor->document());
        // These are document positions, where each fold takes up one. Folds lie at 1024 and 2049,
        // so the 1100 positions selected hold 1098 characters of text. The start lies before the
        // first fold, so it is also index 1000 in the sent text.
        part.setPosition(1000);
        part.setPosition(2100, QTextCursor::KeepAnchor);
        window.monitor->setTextCursor(part);
        window.monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), sent.mid(1000, 1098));
    }

    // Assistive technology reads the monitor's text exactly as Copy gives
    // it, line breaks as line feeds and folds as nothing, with its offsets
    // counted in that text.
    void accessibleTextIsThePlainText() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        window._append_monitor(QStringLiteral("one\ntwo\r\nthree\n"), true);
        // Long enough to fold once while the line is open, so offsets after it differ between the
        // document and the plain text.
        window._append_monitor(QString(1500, u'x'), true);
        window._append_monitor(QStringLiteral("y\nlast"), true);
        // The monitor isn't cleared in this test, so expected offsets are looked up in this text
        // instead of being counted by hand.
        const QString plain = window.monitor->plain_text();
        QVERIFY(!plain.contains(QChar(QChar::LineSeparator)));

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.monitor);
        QVERIFY(accessible);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), plain.size());
        QCOMPARE(text->text(0, text->characterCount()), plain);
        QCOMPARE(accessible->text(QAccessible::Value), plain);

        const int last = int(plain.indexOf(QStringLiteral("last")));
        text->setCursorPosition(last);
        QCOMPARE(text->cursorPosition(), last);
        // Looks at the document itself: had the offset been used as a raw document position, the
        // fold before it would put the cursor short of the "l".
        QCOMPARE(window.monitor->document()->characterAt(window.monitor->textCursor().position()),
                 QChar(u'l'));
        // last - 2 is the "y" and last - 1 the line break, so the range covers "y", the break and
        // "last". selectedText reports the break as a paragraph separator.
        text->setSelection(0, last - 2, last + 4);
        QCOMPARE(window.monitor->textCursor().selectedText(),
                 QStringLiteral("y") + QChar(QChar::ParagraphSeparator) + QStringLiteral("last"));
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        // The selection must come back in plain text offsets, not in the larger document positions
        // it was mapped to.
        QCOMPARE(start, last - 2);
        QCOMPARE(end, last + 4);
    }

    // The text's area paints itself opaque: a repaint for new text (one per
    // read tick that brings data) leaves the pane's frame and the window
    // behind it alone (the scroll bar beside it still repaints its handle).
    void newTextRepaintsOnlyTheTextArea() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets the first paints finish before the counters are attached, so only repaints caused
        // by the appends are recorded.
        QCoreApplication::processEvents();
        PaintCounter behind(&window);
        PaintCounter frame(window.monitor);
        PaintCounter text(window.monitor->viewport());
        for (int i = 0; i < 60; ++i) {
            window._append_monitor(QStringLiteral("line %1\n").arg(i), true);
            // Delivers the repaint of each append by itself; otherwise Qt would merge the pending
            // updates into fewer paints.
            QCoreApplication::processEvents();
        }
        // Without any paint of the text area, the two checks below would pass for nothing.
        QVERIFY(text.paints > 0);
        const QRect text_area = window.monitor->viewport()->geometry();
        // The viewport's geometry is already in the monitor's coordinates, as is the recorded
        // region; the window's check needs the rectangle mapped first.
        QVERIFY(!frame.painted.intersects(text_area));
        QVERIFY(!behind.painted.intersects(
            QRect(window.monitor->mapTo(&window, text_area.topLeft()), text_area.size())));
    }

    void tripleClickSelectsOneLine() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        QTextEdit* monitor = window.monitor;
        monitor->clear();
        window._append_monitor(QStringLiteral("one\ntwo\nthree\n"), true);

        QTextCursor on_two(monitor->document());
        // The lines share one paragraph: "one" is 0 to 2, a separator 3, "two" 4 to 6, so position
        // 5 is the "w".
        on_two.setPosition(5);
        const QPoint at = monitor->cursorRect(on_two).center();
        QTest::mouseDClick(monitor->viewport(), Qt::LeftButton, {}, at);
        // A press at the same point right after a double click counts as a triple click. QTextEdit
        // by itself would then select the whole paragraph, here all three lines.
        QTest::mousePress(monitor->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(monitor->viewport(), Qt::LeftButton, {}, at);
        monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two\n"));

        // Position 9 is in "three", whose break is the end of the paragraph and not a separator
        // inside it; the copied line must end in a line feed either way.
        select_line_at(monitor, 9);
        monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("three\n"));
    }
};

QTEST_MAIN(MonitorTextTest)
#include "tst_monitor_text.moc"
