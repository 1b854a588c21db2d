// The monitor keeps a received piece's lines in one paragraph; what it shows,
// copies, exports and undoes stays as if each line had its own.
#include "app/kivo_serial_monitor.h"
#include "capture/monitor_line_selection.h"
#include "capture/monitor_text.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

using namespace kivo;
using namespace kivo::test;

namespace {

const QStringList PIECES{"[09:05:03.123] ASCII mode enabled\n",
                         "OK\r",
                         "first\nsecond\nthi",
                         "rd\n\nfourth",
                         "\n",
                         "x",
                         "AA BB\nCC DD\nEE\n",
                         "tail without break"};

} // namespace

class MonitorTextTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void innerBreaksBecomeLineSeparators_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("two lines") << "a\nb\n" << QString::fromUtf8("a\u2028b\n");
        QTest::newRow("last break in the middle") << "a\nb"
                                                  << "a\nb";
        QTest::newRow("empty lines") << "a\n\nb\n" << QString::fromUtf8("a\u2028\u2028b\n");
        QTest::newRow("lone break") << "\n"
                                    << "\n";
        QTest::newRow("no break") << "abc"
                                  << "abc";
        QTest::newRow("empty") << ""
                               << "";
    }
    void innerBreaksBecomeLineSeparators() {
        QFETCH(QString, text);
        QFETCH(QString, inserted);
        QCOMPARE(monitor_insert_text(text), inserted);
    }

    // The same appends into the monitor and into a plain text edit give the
    // same plain text, the same undo and redo steps and the same pixels.
    void monitorReadsBackAsOneParagraphPerLine() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        QTextEdit* monitor = window.monitor;
        monitor->clear();

        QTextEdit plain;
        plain.setLineWrapMode(QTextEdit::NoWrap);
        plain.setStyleSheet(window.styleSheet());
        plain.setFont(monitor->font());
        plain.resize(monitor->size());
        plain.show();

        for (const QString& piece : PIECES) {
            window._append_monitor(piece, true);
            plain.moveCursor(QTextCursor::End);
            plain.insertPlainText(piece);
        }
        QCOMPARE(monitor->toPlainText(), plain.toPlainText());
        QVERIFY(monitor->document()->blockCount() < plain.document()->blockCount());

        monitor->selectAll();
        monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), plain.toPlainText());

        int steps = 0;
        while (plain.document()->isUndoAvailable()) {
            QVERIFY(monitor->document()->isUndoAvailable());
            plain.undo();
            monitor->undo();
            QCOMPARE(monitor->toPlainText(), plain.toPlainText());
            ++steps;
        }
        QVERIFY(!monitor->document()->isUndoAvailable());
        QVERIFY(steps > 1);
        while (plain.document()->isRedoAvailable()) {
            plain.redo();
            monitor->redo();
            QCOMPARE(monitor->toPlainText(), plain.toPlainText());
        }
        QVERIFY(!monitor->document()->isRedoAvailable());

        // Same look: both scrolled to the top and rendered.
        monitor->verticalScrollBar()->setValue(0);
        plain.verticalScrollBar()->setValue(0);
        monitor->setTextCursor(QTextCursor(monitor->document()));
        plain.setTextCursor(QTextCursor(plain.document()));
        QCOMPARE(monitor->viewport()->grab().toImage(), plain.viewport()->grab().toImage());
    }

    // The monitor skips text shaping where the script does not need it; for
    // what devices send (Latin text, digits, symbols, Hangul) the pixels are the same.
    void unshapedTextLooksTheSame() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        QVERIFY(window.monitor->font().styleStrategy() & QFont::PreferNoShaping);

        const QString text =
            QString::fromUtf8("[09:05:03.123] >> Sent(7B): AT+RST\n"
                              "OK fi ffi -> => != 0x1F {\"key\": [1, 2.5e3]} ~!@#$%^&*()_+|\n"
                              "\u00e9\u00fc\u00df \ud55c\uad6d\uc5b4 \u0416\u0436 \u03a9\n");
        QImage pictures[2];
        for (int shaped = 0; shaped < 2; ++shaped) {
            QTextEdit edit;
            edit.setLineWrapMode(QTextEdit::NoWrap);
            edit.setStyleSheet(window.styleSheet());
            QFont font = window.monitor->font();
            font.setStyleStrategy(shaped ? QFont::PreferDefault : QFont::PreferNoShaping);
            edit.setFont(font);
            edit.resize(900, 200);
            edit.setPlainText(text);
            pictures[shaped] = edit.viewport()->grab().toImage();
        }
        QCOMPARE(pictures[0], pictures[1]);
    }

    void tripleClickSelectsOneLine() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(test_seams(clocks));
        window.show();
        QTextEdit* monitor = window.monitor;
        monitor->clear();
        window._append_monitor(QStringLiteral("one\ntwo\nthree\n"), true);

        QTextCursor on_two(monitor->document());
        on_two.setPosition(5);
        const QPoint at = monitor->cursorRect(on_two).center();
        QTest::mouseDClick(monitor->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(monitor->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(monitor->viewport(), Qt::LeftButton, {}, at);
        monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two\n"));

        select_line_at(monitor, 9);
        monitor->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("three\n"));
    }
};

QTEST_MAIN(MonitorTextTest)
#include "tst_monitor_text.moc"
