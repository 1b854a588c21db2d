// Find in the monitor: where matches are, how the count keeps up with the
// monitor as text comes and old lines go, and the find bar in the window.
#include "app/kivo_serial_monitor.h"
#include "capture/find_bar.h"
#include "capture/find_count.h"
#include "capture/find_text.h"
#include "capture/monitor_document.h"
#include "capture/monitor_find.h"
#include "capture/monitor_layout.h"
#include "capture/monitor_limits.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

using namespace kivo;
using namespace kivo::test;

Q_DECLARE_METATYPE(Qt::CaseSensitivity)

namespace {

// A document filled as the monitor fills its own: line separators within a
// piece, a fold every 1,024 characters of a line that does not end.
std::unique_ptr<QTextDocument> document_of(const QStringList& pieces) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    for (const QString& piece : pieces) {
        cursor.movePosition(QTextCursor::End);
        insert_monitor_text(cursor, piece);
    }
    return document;
}

// Every match, as the text it covers (folds read as nothing).
QStringList matched_texts(const QTextDocument& document, const FindQuery& query) {
    QStringList texts;
    visit_matches(document, query, 0, document.characterCount() - 1, [&](const TextMatch& match) {
        texts << monitor_plain_text(document, match.start, match.end);
        return true;
    });
    return texts;
}

// The matches' starts, found the plain way: in the text as Copy gives it,
// mapped back to document positions.
QList<int> brute_force_starts(const QTextDocument& document, const FindQuery& query) {
    QList<int> starts;
    visit_matches(document, query, 0, document.characterCount() - 1, [&](const TextMatch& match) {
        starts << match.start;
        return true;
    });
    return starts;
}

int count_fully(FindCount& count, const QTextDocument& document, const FindQuery& query, int step) {
    int steps = 0;
    while (!count.step(document, query, step))
        ++steps;
    return steps;
}

const FindQuery OK{QStringLiteral("ok"), Qt::CaseInsensitive};

} // namespace

class TstMonitorFind : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    static QString label(SerialRig& rig) { return rig->find_bar->count_label->text(); }
    static QString selected(SerialRig& rig) { return rig->monitor->textCursor().selectedText(); }
    static QList<QAbstractTextDocumentLayout::Selection> highlights(SerialRig& rig) {
        return static_cast<MonitorLayout*>(rig->monitor->document()->documentLayout())->highlights();
    }
    // The window on a fake port, shown and connected, the test driving its reads.
    static std::unique_ptr<SerialRig> shown_rig() {
        auto rig = std::make_unique<SerialRig>(SerialRig::Ports::Fake);
        rig->window->show();
        if (!QTest::qWaitForWindowExposed(rig->window.get()))
            return nullptr;
        rig->connect_port();
        rig->take_over_timers();
        return rig;
    }
    // The same, with a monitor that holds 3,000 characters: a few dozen lines
    // make it drop its oldest ones.
    static std::unique_ptr<SerialRig> small_monitor_rig() {
        auto rig = std::make_unique<SerialRig>(SerialRig::Ports::Fake);
        MonitorSeams seams = test_seams(rig->clocks);
        seams.port_lister = [] { return std::optional<QStringList>(QStringList{QStringLiteral("COM7")}); };
        seams.port_factory = fake_port_factory(rig->fake);
        seams.monitor_limits = [](double line_height) {
            MonitorLimits limits = monitor_limits_for(line_height);
            limits.max_chars = 3000;
            limits.max_lines_per_insert = 40;
            return limits;
        };
        rig->window = std::make_unique<KivoSerialMonitor>(seams);
        rig->window->show();
        if (!QTest::qWaitForWindowExposed(rig->window.get()) || !rig->connect_port())
            return nullptr;
        rig->take_over_timers();
        return rig;
    }
    // Numbered lines, every fourth one with a mark.
    static QByteArray numbered_line(int i) {
        return QByteArray("line ") + QByteArray::number(i) + (i % 4 == 0 ? " MARK\r\n" : "\r\n");
    }
    static void device_says(SerialRig& rig, const QByteArray& bytes) {
        rig.fake->incoming += bytes;
        rig->_read_serial();
    }
    static void type_query(SerialRig& rig, const QString& text) {
        rig->find_bar->field->clear();
        QTest::keyClicks(rig->find_bar->field, text);
    }

private slots:
    void findsEveryPlaceAsTheUserReadsIt_data() {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Qt::CaseSensitivity>("cs");
        QTest::addColumn<QStringList>("found");
        const QString fold_line = QString(1020, u'x') + QStringLiteral("needle") + QString(20, u'y');
        QTest::newRow("any case") << QStringList{"OK\nok\nOk then\nno\n"} << "ok" << Qt::CaseInsensitive
                                  << QStringList{"OK", "ok", "Ok"};
        QTest::newRow("case matters")
            << QStringList{"OK\nok\nOk then\n"} << "Ok" << Qt::CaseSensitive << QStringList{"Ok"};
        QTest::newRow("overlapping places")
            << QStringList{"aaaa\n"} << "aa" << Qt::CaseSensitive << QStringList{"aa", "aa", "aa"};
        QTest::newRow("never across a line break")
            << QStringList{"ab\ncd\n", "xb\n", "cy\n"} << "bc" << Qt::CaseSensitive << QStringList{};
        QTest::newRow("across the fold of a long line")
            << QStringList{fold_line.left(600), fold_line.mid(600)} << "needle" << Qt::CaseSensitive
            << QStringList{"needle"};
        // 200 needles along an endless line, some of them over its folds, sent in pieces of 997.
        const QString endless = (QString(1021, u'x') + QStringLiteral("needle")).repeated(200);
        QStringList endless_pieces;
        for (qsizetype at = 0; at < endless.size(); at += 997)
            endless_pieces << endless.mid(at, 997);
        QTest::newRow("along an endless line folded many times")
            << endless_pieces << "NEEDLE" << Qt::CaseInsensitive
            << QStringList(200, QStringLiteral("needle"));
        QTest::newRow("HEX byte pairs as shown")
            << QStringList{"4F 4B 0D 0A\n", "D0 A0 0D\n", "0D 0A 0D 0A\n"} << "0d 0a" << Qt::CaseInsensitive
            << QStringList{"0D 0A", "0D 0A", "0D 0A"};
    }
    void findsEveryPlaceAsTheUserReadsIt() {
        QFETCH(QStringList, pieces);
        QFETCH(QString, query);
        QFETCH(Qt::CaseSensitivity, cs);
        QFETCH(QStringList, found);
        const auto document = document_of(pieces);
        QCOMPARE(matched_texts(*document, {query, cs}), found);
    }

    // Next goes on from a position, Previous back from one, and both go on
    // round the document's ends.
    void nextAndPreviousGoRoundTheEnds() {
        const auto document = document_of({"ok one\nnothing\n", "ok two\n", "three ok\n"});
        const QList<int> starts = brute_force_starts(*document, OK);
        QCOMPARE(starts.size(), 3);
        QCOMPARE(next_match(*document, OK, 0)->start, starts[0]);
        QCOMPARE(next_match(*document, OK, starts[0] + 1)->start, starts[1]);
        QCOMPARE(next_match(*document, OK, starts[2] + 1)->start, starts[0]);
        QCOMPARE(previous_match(*document, OK, starts[1])->start, starts[0]);
        QCOMPARE(previous_match(*document, OK, starts[0])->start, starts[2]);
        QCOMPARE(previous_match(*document, OK, 0)->start, starts[2]);
        QCOMPARE(next_match(*document, {QStringLiteral("absent"), Qt::CaseInsensitive}, 5), std::nullopt);
        QCOMPARE(previous_match(*document, {QStringLiteral("absent"), Qt::CaseInsensitive}, 5), std::nullopt);
    }

    // Going back along an endless line finds each match in turn, whatever
    // stretch of it is looked at.
    void previousGoesBackAlongAnEndlessLine() {
        const QString line = QString(150'000, u'.') + QStringLiteral("mark") + QString(70'000, u'.') +
                             QStringLiteral("mark") + QString(1'500, u'.');
        QStringList pieces;
        for (qsizetype at = 0; at < line.size(); at += 4096)
            pieces << line.mid(at, 4096);
        const auto document = document_of(pieces);
        const FindQuery mark{QStringLiteral("mark"), Qt::CaseSensitive};
        const QList<int> starts = brute_force_starts(*document, mark);
        QCOMPARE(starts.size(), 2);
        QCOMPARE(previous_match(*document, mark, document->characterCount() - 1)->start, starts[1]);
        QCOMPARE(previous_match(*document, mark, starts[1])->start, starts[0]);
        QCOMPARE(previous_match(*document, mark, starts[0])->start, starts[1]);
        QCOMPARE(next_match(*document, mark, starts[0] + 1)->start, starts[1]);
        QVERIFY(still_matches(*document, mark, *next_match(*document, mark, 0)));
    }

    // The count in small steps, as text is appended and old lines dropped,
    // always agrees with counting the whole document afresh, and so does the
    // current match's place.
    void theCountKeepsUpWithAppendsAndDrops() {
        QStringList pieces;
        for (int i = 0; i < 40; ++i)
            pieces << QStringLiteral("line %1 %2\nmore %1\n").arg(i).arg(i % 3 ? "ok" : "OK ok");
        const auto document = document_of(pieces);
        FindCount count;
        QList<int> starts = brute_force_starts(*document, OK);
        count.restart(starts[5]);
        QVERIFY(count_fully(count, *document, OK, 97) > 3);
        QCOMPARE(count.total(), starts.size());
        QCOMPARE(count.place(), 6);

        count.moved_next(starts[6], false);
        QCOMPARE(count.place(), 7);
        count.moved_previous(starts.last(), true);
        QCOMPARE(count.place(), starts.size());
        count.moved_next(starts.first(), true);
        QCOMPARE(count.place(), 1);
        count.moved_next(starts[1], false);

        // Appends, one of which ends with half a match.
        QTextCursor end(document.get());
        for (const QString& more :
             {QStringLiteral("tail o"), QStringLiteral("k and ok\n"), QStringLiteral("x\n")}) {
            end.movePosition(QTextCursor::End);
            insert_monitor_text(end, more);
            count.appended();
            count_fully(count, *document, OK, 5);
            QCOMPARE(count.total(), brute_force_starts(*document, OK).size());
        }
        QCOMPARE(count.place(), 2);

        // A drop that keeps the current match, then one that takes it.
        starts = brute_force_starts(*document, OK);
        count.restart(starts[5]);
        count_fully(count, *document, OK, 1000);
        for (int round = 0; round < 2; ++round) {
            starts = brute_force_starts(*document, OK);
            const int cut = monitor_cut_position(*document, round == 0 ? starts[0] + 1 : count.current() + 1);
            count.before_front_drop(*document, OK, cut);
            QTextCursor current(document.get());
            current.setPosition(count.current());
            drop_monitor_front(*document, cut, QStringLiteral("[09:05:03.123] dropped, ok"));
            const QList<int> now = brute_force_starts(*document, OK);
            count.after_front_drop(*document, OK, round == 0 ? current.position() : now.first());
            QCOMPARE(count.total(), now.size());
            QCOMPARE(count.place(), round == 0 ? int(now.indexOf(current.position())) + 1 : 1);
            QVERIFY(count.counted());
        }
    }

    void countTexts_data() {
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("current") << true << 41 << 3 << "3 of 41";
        QTest::newRow("none") << true << 0 << 0 << "No matches";
        QTest::newRow("no current") << true << 41 << 0 << "41 matches";
        QTest::newRow("one, no current") << true << 1 << 0 << "1 match";
        QTest::newRow("counting, place known") << false << 10 << 3 << QString::fromUtf8("3 of \u2026");
        QTest::newRow("counting") << false << 10 << 0 << QString::fromUtf8("Counting\u2026");
    }
    void countTexts() {
        QFETCH(bool, counted);
        QFETCH(int, total);
        QFETCH(int, place);
        QFETCH(QString, text);
        QCOMPARE(find_count_text(counted, total, place), text);
    }

    // Ctrl+F anywhere opens the bar under the monitor with the focus in its
    // field; Esc closes it and gives the focus back.
    void ctrlFOpensTheBarAndEscGivesTheFocusBack() {
        auto rig = shown_rig();
        QVERIFY(rig);
        KivoSerialMonitor& w = *rig->window;
        QVERIFY(w.find_bar->isHidden());
        const int monitor_height = w.monitor->height();
        w.cmd_in->setFocus();
        QTest::keyClick(w.cmd_in, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w.find_bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.find_bar->field);
        QCOMPARE(w.find_bar->field->accessibleName(), QStringLiteral("Find"));
        QTRY_VERIFY(w.monitor->height() < monitor_height);
        QVERIFY(w.find_bar->geometry().top() >= w.monitor->geometry().bottom());
        QVERIFY(w.find_bar->geometry().bottom() < w.cmd_in->geometry().top());
        QTest::keyClick(w.find_bar->field, Qt::Key_Escape);
        QVERIFY(w.find_bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), w.cmd_in);
        QTRY_COMPARE(w.monitor->height(), monitor_height);
    }

    // Typing finds the first match from the view on; Enter and F3 go on,
    // Shift+Enter and Shift+F3 go back, both round the ends; the count says
    // where; Match Case narrows it; text matching nothing says so.
    void typingFindsFromTheViewAndEnterGoesOn() {
        auto rig = shown_rig();
        QVERIFY(rig);
        KivoSerialMonitor& w = *rig->window;
        QByteArray lines;
        for (int i = 0; i < 200; ++i)
            lines +=
                QByteArray("reading ") + QByteArray::number(i) + (i % 50 == 7 ? " ERROR\r\n" : " ok\r\n");
        device_says(*rig, lines); // errors in lines 7, 57, 107, 157
        w.auto_chk->setChecked(false);
        QScrollBar* bar = w.monitor->verticalScrollBar();
        bar->setValue(bar->maximum() / 2); // the view starts near line 100
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.find_bar->field, QStringLiteral("error"));
        QCOMPARE(selected(*rig), QStringLiteral("ERROR"));
        QCOMPARE(label(*rig), QStringLiteral("3 of 4"));
        QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        QCOMPARE(label(*rig), QStringLiteral("4 of 4"));
        QTest::keyClick(w.find_bar->field, Qt::Key_F3);
        QCOMPARE(label(*rig), QStringLiteral("1 of 4"));
        QTest::keyClick(w.find_bar->field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(label(*rig), QStringLiteral("4 of 4"));
        QTest::keyClick(w.find_bar->field, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(label(*rig), QStringLiteral("3 of 4"));
        QTest::mouseClick(w.find_bar->previous_btn, Qt::LeftButton);
        QCOMPARE(label(*rig), QStringLiteral("2 of 4"));
        QTest::mouseClick(w.find_bar->next_btn, Qt::LeftButton);
        QCOMPARE(label(*rig), QStringLiteral("3 of 4"));
        // The match is in view and every match in the rows in view is lit up.
        const QRect match = w.monitor->cursorRect();
        QVERIFY(w.monitor->viewport()->rect().contains(match.center()));
        QTRY_VERIFY(!highlights(*rig).isEmpty());
        for (const auto& highlight : highlights(*rig))
            QCOMPARE(highlight.cursor.selectedText().toUpper(), QStringLiteral("ERROR"));

        QTest::mouseClick(w.find_bar->case_chk, Qt::LeftButton);
        QVERIFY(w.find_bar->case_chk->isChecked());
        QCOMPARE(label(*rig), QStringLiteral("No matches"));
        QVERIFY(!w.monitor->textCursor().hasSelection());
        type_query(*rig, QStringLiteral("ERROR"));
        QCOMPARE(label(*rig), QStringLiteral("3 of 4")); // from the view on, which stayed there
        type_query(*rig, QStringLiteral("reading 9 "));
        QCOMPARE(label(*rig), QStringLiteral("1 of 1"));
        type_query(*rig, QStringLiteral("not there"));
        QCOMPARE(label(*rig), QStringLiteral("No matches"));
    }

    // With Auto-Scroll on, appends leave the view on the current match and
    // the count takes in new matches; the box stays as it was; closing the
    // bar hands the view back to Auto-Scroll.
    void appendsLeaveTheViewOnTheMatch() {
        auto rig = shown_rig();
        QVERIFY(rig);
        KivoSerialMonitor& w = *rig->window;
        QByteArray lines;
        for (int i = 0; i < 100; ++i)
            lines += QByteArray("sample ") + QByteArray::number(i) + (i == 3 ? " FAULT\r\n" : "\r\n");
        device_says(*rig, lines);
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.find_bar->field, QStringLiteral("fault"));
        QCOMPARE(label(*rig), QStringLiteral("1 of 1"));
        QScrollBar* bar = w.monitor->verticalScrollBar();
        const int view = bar->value();
        QVERIFY(view < bar->maximum());
        for (int i = 0; i < 5; ++i)
            device_says(*rig, QByteArray("more data ") + QByteArray::number(i) + "\r\nanother FAULT\r\n");
        QCOMPARE(bar->value(), view);
        QCOMPARE(selected(*rig), QStringLiteral("FAULT"));
        QVERIFY(w.auto_chk->isChecked());
        QCOMPARE(label(*rig), QStringLiteral("1 of 6"));
        QTest::keyClick(w.find_bar->field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(label(*rig), QStringLiteral("6 of 6"));

        QTest::mouseClick(w.find_bar->close_btn, Qt::LeftButton);
        QCOMPARE(bar->value(), bar->maximum());
        device_says(*rig, "after\r\n");
        QCOMPARE(bar->value(), bar->maximum());
    }

    // HEX lines are long: the match's start is scrolled into view across.
    void aMatchFarAlongALongLineIsScrolledIntoView() {
        auto rig = shown_rig();
        QVERIFY(rig);
        KivoSerialMonitor& w = *rig->window;
        w.mode_switch->set_hex(true);
        QByteArray packet(600, '\x55');
        packet.replace(580, 2, "\x0D\x0A");
        device_says(*rig, packet);
        rig->clocks->monotonic += 0.5;
        w._flush_hex_buffer();
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.find_bar->field, QStringLiteral("0d 0a"));
        QCOMPARE(selected(*rig), QStringLiteral("0D 0A"));
        QVERIFY(w.monitor->horizontalScrollBar()->value() > 0);
        QTextCursor start(w.monitor->document());
        start.setPosition(w.monitor->textCursor().selectionStart());
        QVERIFY(w.monitor->viewport()->rect().contains(w.monitor->cursorRect(start).center()));
        QVERIFY(w.monitor->viewport()->rect().contains(w.monitor->cursorRect().center()));
    }

    // The monitor drops its oldest lines while a match is current: a match
    // that stays keeps its place in the count, one that goes gives way to the
    // first match left, and the count stays right.
    void aDropOfOldLinesKeepsTheCountRight() {
        const auto small = small_monitor_rig();
        QVERIFY(small);
        SerialRig& rig = *small;
        KivoSerialMonitor& w = *rig.window;
        const auto brute_total = [&] {
            return int(
                brute_force_starts(*w.monitor->document(), {QStringLiteral("mark"), Qt::CaseInsensitive})
                    .size());
        };
        for (int i = 0; i < 40; ++i)
            device_says(rig,
                        QByteArray("line ") + QByteArray::number(i) + (i % 4 == 0 ? " MARK\r\n" : "\r\n"));
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.find_bar->field, QStringLiteral("mark"));
        // On to the last one, which the drops leave.
        for (int i = 0; i < 10 && label(rig) != QStringLiteral("%1 of %1").arg(brute_total()); ++i)
            QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        QCOMPARE(label(rig), QStringLiteral("%1 of %1").arg(brute_total()));
        const QString kept_line = selected(rig);
        int drops = 0;
        for (int i = 40; i < 400 && drops < 3; ++i) {
            const QString first_before = w.monitor->document()->begin().next().text();
            device_says(rig,
                        QByteArray("line ") + QByteArray::number(i) + (i % 4 == 0 ? " MARK\r\n" : "\r\n"));
            drops += w.monitor->document()->begin().next().text() != first_before;
            QVERIFY(w.find_bar->count_label->text().endsWith(QStringLiteral(" of %1").arg(brute_total())));
        }
        QVERIFY(drops > 0);
        QCOMPARE(selected(rig), kept_line);

        // Now the first match is current, and the next drop takes it.
        while (label(rig) != QStringLiteral("1 of %1").arg(brute_total()))
            QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        const int first_match = w.monitor->textCursor().selectionStart();
        for (int i = 400; i < 800 && w.monitor->textCursor().selectionStart() == first_match; ++i)
            device_says(rig,
                        QByteArray("line ") + QByteArray::number(i) + (i % 4 == 0 ? " MARK\r\n" : "\r\n"));
        QCOMPARE(selected(rig).toUpper(), QStringLiteral("MARK"));
        QCOMPARE(label(rig), QStringLiteral("1 of %1").arg(brute_total()));
    }

    // A drop of old lines with a match current, watched line by line: a
    // current match whose line stays keeps it and its place; one whose line
    // goes gives way to the first match left, in view, or with none left to
    // no current match. Either way the count is what counting afresh gives,
    // and it goes on following appends and Next.
    void aDropWithAMatchCurrent_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("first_current"); // else the last match is current
        QTest::addColumn<bool>("kept");
        QTest::newRow("the last match stays") << "mark" << false << true;
        QTest::newRow("the first match goes, others left") << "mark" << true << false;
        QTest::newRow("the only match goes") << "boot" << true << false;
    }
    void aDropWithAMatchCurrent() {
        QFETCH(QString, query);
        QFETCH(bool, first_current);
        QFETCH(bool, kept);
        const auto small = small_monitor_rig();
        QVERIFY(small);
        SerialRig& rig = *small;
        KivoSerialMonitor& w = *rig.window;
        const FindQuery find{query, Qt::CaseInsensitive};
        const auto starts = [&] { return brute_force_starts(*w.monitor->document(), find); };
        // The monitor's line through the current match, without its line break.
        const auto current_line = [&] {
            const QString plain = w.monitor->toPlainText();
            const int at = w.monitor->textCursor().selectionStart();
            return plain.mid(plain.lastIndexOf(u'\n', at) + 1).section(u'\n', 0, 0);
        };
        const QString first_line = rig.lines().first();
        // Most of what the monitor holds: the last match is far from the first line left after a drop.
        device_says(rig, "BOOT 1.0\r\n");
        for (int i = 1; i < 200; ++i)
            device_says(rig, numbered_line(i));
        QCOMPARE(rig.lines().first(), first_line);
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.find_bar->field, query);
        const int total = int(starts().size());
        const QString wanted = QStringLiteral("%1 of %2").arg(first_current ? 1 : total).arg(total);
        for (int i = 0; i < 10 && label(rig) != wanted; ++i)
            QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        QCOMPARE(label(rig), wanted);
        const QString line = current_line(); // "BOOT 1.0", "line 4 MARK" or "line 196 MARK"

        // Lines come until the first drop, or until the one that takes the current match's line.
        for (int i = 200; i < 600 && (kept ? rig.lines().first() == first_line : rig.lines().contains(line)); ++i)
            device_says(rig, numbered_line(i));
        QVERIFY(rig.lines().first() != first_line);
        QCOMPARE(rig.lines().contains(line), kept);
        const QList<int> left = starts();
        int place = 0;
        if (kept) {
            QCOMPARE(current_line(), line);
            QCOMPARE(selected(rig), QStringLiteral("MARK"));
            place = int(left.indexOf(w.monitor->textCursor().selectionStart())) + 1;
        } else if (!left.isEmpty()) {
            QCOMPARE(w.monitor->textCursor().selectionStart(), left.first());
            QCOMPARE(selected(rig), QStringLiteral("MARK"));
            place = 1;
        } else {
            QVERIFY(!w.monitor->textCursor().hasSelection());
        }
        QCOMPARE(left.isEmpty(), query == QLatin1String("boot")); // only the first line boots
        if (place > 0)
            QVERIFY(w.monitor->viewport()->rect().contains(w.monitor->cursorRect().center()));
        QCOMPARE(label(rig), find_count_text(true, int(left.size()), place));

        device_says(rig, "BOOT 2.0 MARK\r\n");
        const int now = int(starts().size());
        QCOMPARE(label(rig), find_count_text(true, now, place));
        QTest::keyClick(w.find_bar->field, Qt::Key_Return);
        QCOMPARE(label(rig), find_count_text(true, now, place < now ? place + 1 : 1));
    }
};

QTEST_MAIN(TstMonitorFind)
#include "tst_monitor_find.moc"
