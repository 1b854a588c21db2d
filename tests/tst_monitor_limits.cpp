// The monitor keeps the newest text within limits of memory and of its scroll
// range: it drops its oldest lines in chunks, whole lines only, and says so
// in its first line.
#include "app/kivo_serial_monitor.h"
#include "app/window_texts.h"
#include "capture/monitor_document.h"
#include "capture/monitor_limits.h"
#include "capture/monitor_text.h"
#include "support/window_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <limits>

using namespace kivo;
using namespace kivo::test;

namespace {

QString numbered_line(int n) {
    return QStringLiteral("line %1 of the device\n").arg(n, 6, 10, QLatin1Char('0'));
}

// The monitor's text without its local log lines.
QString received_text(const QString& shown) {
    static const QRegularExpression log_line(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] .*\n"),
                                             QRegularExpression::MultilineOption);
    QString text = shown;
    return text.remove(log_line);
}

QPushButton* copy_button(KivoSerialMonitor& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text().endsWith(QLatin1String("Copy")))
            return button;
    return nullptr;
}

} // namespace

class MonitorLimitsTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    static MonitorSeams small_limits(const std::shared_ptr<ManualClocks>& clocks, double lines,
                                     qint64 chars) {
        MonitorSeams seams = test_seams(clocks);
        seams.monitor_limits = [lines, chars](double line_height) {
            MonitorLimits limits;
            limits.line_height_px = line_height;
            limits.max_height_px = lines * line_height;
            limits.max_chars = chars;
            limits.max_lines_per_insert = qint64(lines / 2);
            return limits;
        };
        return seams;
    }

private slots:
    // The limits follow the font alone: a screen with a device pixel ratio
    // of 2 keeps as much text as one with 1.
    void limitsFollowTheFontOnly_data() {
        QTest::addColumn<double>("line_height");
        QTest::addColumn<qint64>("max_lines");
        QTest::newRow("default font") << 20.0 << qint64(26843545);
        QTest::newRow("large font") << 36.0 << qint64(14913080);
        QTest::newRow("below a pixel counts as one") << 0.5 << qint64(536870912);
    }
    void limitsFollowTheFontOnly() {
        QFETCH(double, line_height);
        QFETCH(qint64, max_lines);
        const MonitorLimits limits = monitor_limits_for(line_height);
        QCOMPARE(qint64(limits.max_height_px / limits.line_height_px + 0.5), max_lines);
        QCOMPARE(limits.max_chars, MONITOR_MAX_CHARS);
        QCOMPARE(limits.max_lines_per_insert, MONITOR_MAX_LINES_PER_INSERT);
        // The text edit's scroll range, an int, holds the document with its
        // largest append.
        const double worst =
            limits.max_height_px + double(limits.max_lines_per_insert) * limits.line_height_px;
        QVERIFY(worst < double(std::numeric_limits<int>::max()) / 2);
    }

    // An append that would pass a limit drops first; close to a limit (past
    // 95 %) the monitor drops ahead of time, with nothing incoming. Either
    // way the document ends a tenth below the limits.
    void dropsPastALimitOrAheadOfTime_data() {
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<double>("height");
        QTest::addColumn<qint64>("chars");
        QTest::addColumn<qint64>("incoming_lines");
        QTest::addColumn<qint64>("incoming_chars");
        QTest::addColumn<bool>("drops");
        QTest::addColumn<double>("drop_height");
        QTest::addColumn<qint64>("drop_chars");
        // Limits: 1000 px of 10 px lines, 5000 characters.
        QTest::newRow("room left") << false << 900.0 << qint64(4000) << qint64(10) << qint64(1000) << false
                                   << 0.0 << qint64(0);
        QTest::newRow("height passed")
            << false << 995.0 << qint64(100) << qint64(1) << qint64(5) << true << 105.0 << qint64(0);
        QTest::newRow("characters passed")
            << false << 100.0 << qint64(4990) << qint64(0) << qint64(20) << true << 0.0 << qint64(510);
        QTest::newRow("big piece drops more")
            << false << 500.0 << qint64(3000) << qint64(60) << qint64(2500) << true << 200.0 << qint64(1000);
        QTest::newRow("piece past the limit alone")
            << false << 10.0 << qint64(10) << qint64(200) << qint64(9000) << true << 10.0 << qint64(10);
        QTest::newRow("ahead: far") << true << 900.0 << qint64(4000) << qint64(0) << qint64(0) << false << 0.0
                                    << qint64(0);
        QTest::newRow("ahead: height close")
            << true << 960.0 << qint64(100) << qint64(0) << qint64(0) << true << 60.0 << qint64(0);
        QTest::newRow("ahead: characters close")
            << true << 100.0 << qint64(4800) << qint64(0) << qint64(0) << true << 0.0 << qint64(300);
    }
    void dropsPastALimitOrAheadOfTime() {
        QFETCH(bool, ahead);
        QFETCH(double, height);
        QFETCH(qint64, chars);
        QFETCH(qint64, incoming_lines);
        QFETCH(qint64, incoming_chars);
        QFETCH(bool, drops);
        QFETCH(double, drop_height);
        QFETCH(qint64, drop_chars);
        MonitorLimits limits;
        limits.line_height_px = 10;
        limits.max_height_px = 1000;
        limits.max_chars = 5000;
        const std::optional<MonitorDrop> drop =
            ahead ? monitor_early_drop_for(limits, height, chars)
                  : monitor_drop_for(limits, height, chars, incoming_lines, incoming_chars);
        QCOMPARE(drop.has_value(), drops);
        if (drop) {
            QCOMPARE(drop->height_px, drop_height);
            QCOMPARE(drop->chars, drop_chars);
        }
    }

    // Close to its limits the monitor drops in an event-loop pass of its
    // own, so the append that got it there does not also pay for the drop.
    void nearTheLimitsTheDropComesInAPassOfItsOwn() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(small_limits(clocks, 1000, 2000));
        window.monitor->clear();
        int n = 0;
        while (window.monitor->document()->characterCount() - 1 <= 0.95 * 2000)
            window._append_monitor(numbered_line(n++), true);
        QVERIFY(!window._monitor_trimmed);
        QCoreApplication::processEvents();
        QVERIFY(window._monitor_trimmed);
        const QString kept = received_text(window.monitor->plain_text());
        QVERIFY(kept.size() <= 0.9 * 2000);
        QVERIFY(kept.endsWith(numbered_line(n - 1)));
    }

    // Driven far past a small limit, by height or by characters: the newest
    // text stays whole and in order, the oldest goes in whole lines, the
    // user is told once, and Copy and the exports hold the monitor's text.
    void keepsTheNewestWholeLines_data() {
        QTest::addColumn<double>("max_lines");
        QTest::addColumn<qint64>("max_chars");
        QTest::addColumn<int>("lines_per_piece");
        QTest::newRow("height binds, one line a piece") << 120.0 << qint64(1'000'000) << 1;
        QTest::newRow("height binds, many lines a piece") << 120.0 << qint64(1'000'000) << 7;
        QTest::newRow("characters bind") << 100'000.0 << qint64(3000) << 3;
        QTest::newRow("piece larger than a part") << 40.0 << qint64(1'000'000) << 45;
    }
    void keepsTheNewestWholeLines() {
        QFETCH(double, max_lines);
        QFETCH(qint64, max_chars);
        QFETCH(int, lines_per_piece);
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(small_limits(clocks, max_lines, max_chars));
        window.show();
        window.monitor->clear();

        QString sent;
        const int total = 2000;
        for (int n = 0; n < total; n += lines_per_piece) {
            QString piece;
            for (int i = n; i < std::min(total, n + lines_per_piece); ++i)
                piece += numbered_line(i);
            window._append_monitor(piece, true);
            sent += piece;
        }
        const QString shown = window.monitor->plain_text();
        QCOMPARE(shown.count(QStringLiteral("[Monitor Trimmed]")), 1);
        const QString kept = received_text(shown);
        QVERIFY(kept.size() < sent.size() / 4);
        QVERIFY(sent.endsWith(kept));
        QVERIFY(kept.startsWith(QStringLiteral("line ")));
        QVERIFY(window.monitor->document()->characterCount() <= max_chars + 1);
        const double height = window.monitor->document()->documentLayout()->documentSize().height();
        const double line_height = window.monitor->line_height();
        QVERIFY(height <= (max_lines + 2) * line_height);

        // After a Clear and more drops the notice is back, once.
        QVERIFY(window._monitor_trimmed);
        window.monitor->clear();
        for (int i = 0; i < total; ++i)
            window._append_monitor(numbered_line(i), true);
        QCOMPARE(window.monitor->plain_text().count(QStringLiteral("[Monitor Trimmed]")), 1);

        copy_button(window)->click();
        QCOMPARE(QApplication::clipboard()->text(), window.monitor->plain_text());
    }

    // After every drop the first line says that older lines are gone and
    // that a recording keeps everything: one such line, replaced at each
    // drop, so that Copy and the exports start with it.
    void everyDropLeavesOneNoticeAtTheTop() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(small_limits(clocks, 50, 1'000'000));
        window.monitor->clear();
        const QString notice = QStringLiteral("[09:05:03.123] ") + MONITOR_TRIMMED_TEXT + QLatin1Char('\n');
        for (int i = 0; i < 400; ++i) {
            window._append_monitor(numbered_line(i), true);
            QCoreApplication::processEvents();
            if (window._monitor_trimmed)
                QVERIFY(window.monitor->plain_text().startsWith(notice));
        }
        const QString shown = window.monitor->plain_text();
        QVERIFY(shown.startsWith(notice));
        QCOMPARE(shown.count(MONITOR_TRIMMED_TEXT), 1);
        QVERIFY(shown.endsWith(numbered_line(399)));
        QVERIFY(shown.mid(notice.size()).startsWith(QStringLiteral("line ")));

        copy_button(window)->click();
        QVERIFY(QApplication::clipboard()->text().startsWith(notice));
    }

    // A drop clears the undo and redo history, as Clear does: no undo step
    // is left pointing into dropped text, and undo and redo after it only
    // take back what came after the drop.
    void undoAfterADropIsSafe() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(small_limits(clocks, 60, 1'000'000));
        window.show();
        window.monitor->clear();
        for (int i = 0; i < 59; ++i)
            window._append_monitor(numbered_line(i), true);
        QVERIFY(window.monitor->document()->isUndoAvailable());
        window._append_monitor(numbered_line(59) + numbered_line(60), true); // past the limit: drops
        QVERIFY(window._monitor_trimmed);
        const QString after_drop = window.monitor->plain_text();
        window.monitor->undo();
        QCOMPARE(window.monitor->plain_text(),
                 after_drop.left(after_drop.size() - 2 * numbered_line(0).size()));

        QString later;
        for (int i = 61; i < 66; ++i) {
            window._append_monitor(numbered_line(i), true);
            later += numbered_line(i);
        }
        const QString full = window.monitor->plain_text();
        while (window.monitor->document()->isUndoAvailable())
            window.monitor->undo();
        const QString undone = window.monitor->plain_text();
        QVERIFY(!undone.contains(QStringLiteral("line 000000")));
        QVERIFY(full.startsWith(undone));
        while (window.monitor->document()->isRedoAvailable())
            window.monitor->redo();
        QCOMPARE(window.monitor->plain_text(), full);
        QVERIFY(full.endsWith(later));
    }

    // A line that never ends is cut at one of its folds; everything after
    // the cut is still there, exactly as sent.
    void endlessLineIsCutAtAFold() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(small_limits(clocks, 1000, 5000));
        window.monitor->clear();
        window._append_monitor(QStringLiteral("first line\n"), true);
        QString sent;
        for (int i = 0; i < 100; ++i) {
            const QString piece = QString(300, QChar(u'a' + i % 26));
            window._append_monitor(piece, true);
            sent += piece;
        }
        const QString kept = received_text(window.monitor->plain_text());
        QVERIFY(!kept.contains(QStringLiteral("first line")));
        QVERIFY(kept.size() <= 5000);
        QVERIFY(kept.size() > 3000);
        QVERIFY(sent.endsWith(kept));
        // The first paragraph after the notice is a whole fold of the line.
        const QTextDocument* document = window.monitor->document();
        QVERIFY(document->blockCount() > 1);
        QCOMPARE(document->firstBlock().next().length() - 1, MONITOR_FOLD_CHARS);
    }

    // With Auto-Scroll off, a drop leaves the view on the lines it showed.
    void viewStaysOnItsLinesThroughADrop() {
        auto clocks = std::make_shared<ManualClocks>();
        KivoSerialMonitor window(small_limits(clocks, 200, 1'000'000));
        window.resize(900, 700);
        window.show();
        window.monitor->clear();
        for (int i = 0; i < 150; ++i)
            window._append_monitor(numbered_line(i), true);
        window.auto_chk->setChecked(false);
        QScrollBar* bar = window.monitor->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        auto top_line = [&] {
            const int position = window.monitor->cursorForPosition(QPoint(5, 5)).position();
            QTextCursor cursor(window.monitor->document());
            cursor.setPosition(position);
            cursor.movePosition(QTextCursor::StartOfLine);
            cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
            return cursor.selectedText();
        };
        const QString before = top_line();
        for (int i = 150; i < 200; ++i)
            window._append_monitor(numbered_line(i), true);
        QVERIFY(window._monitor_trimmed);
        QCOMPARE(top_line(), before);
    }
};

QTEST_MAIN(MonitorLimitsTest)
#include "tst_monitor_limits.moc"
