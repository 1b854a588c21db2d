/*
 * Checks how a LocalTimestamp becomes text: the clock time with milliseconds that starts a log
 * line, and the date and time to the second from kst_string. Most cases build fixed stamps through
 * at(), so their results don't depend on when or where the test runs. The last one reads the real
 * clock and can therefore check just the shape of the text and its closeness to the current time.
 */
#include "capture/log_time.h"

#include <QtTest>

using namespace kivo;

namespace {
// The last argument is in microseconds: 4000 comes out as .004 in a log line.
LocalTimestamp at(int y, int mo, int d, int h, int mi, int s, int us) {
    return LocalTimestamp{QDate(y, mo, d), h, mi, s, us};
}
} // namespace

// Local log time stamps and the JSON export time stamp.
class TestLogTime : public QObject {
    Q_OBJECT

private slots:
    void log_time_cuts_milliseconds_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut not rounded") << 9 << 5 << 3 << 123999 << "09:05:03.123";
        QTest::newRow("end of day") << 23 << 59 << 59 << 999999 << "23:59:59.999";
        QTest::newRow("midnight") << 0 << 0 << 0 << 0 << "00:00:00.000";
        QTest::newRow("below one millisecond") << 12 << 0 << 7 << 999 << "12:00:07.000";
        QTest::newRow("leading zero milliseconds") << 8 << 30 << 0 << 45000 << "08:30:00.045";
    }
    void log_time_cuts_milliseconds() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(int, micro);
        QFETCH(QString, expected);
        const LocalTimestamp ts = at(2025, 3, 7, hour, minute, second, micro);
        QCOMPARE(log_time_text(ts), expected);
        // The same expected time is used for the bare text and the full line, so the two can't
        // drift apart.
        QCOMPARE(local_log_line(ts, QStringLiteral("[REC Started] x")),
                 QStringLiteral("[%1] [REC Started] x\n").arg(expected));
    }

    void local_log_line_keeps_text_unchanged() {
        // Blanks at both ends, a tab, brackets and non-ASCII text must survive. The three spaces
        // expected after the stamp are one separator and two from the text.
        const QString line = QStringLiteral("  a\tb [x] 한글 ");
        QCOMPARE(local_log_line(at(2025, 1, 1, 1, 2, 3, 4000), line),
                 QStringLiteral("[01:02:03.004]   a\tb [x] 한글 \n"));
    }

    void kst_string_format() {
        // 999999 microseconds still give second 02, as the fraction is dropped.
        QCOMPARE(kst_string(at(2025, 3, 7, 9, 5, 2, 999999)), QStringLiteral("2025-03-07 09:05:02"));
        QCOMPARE(kst_string(at(1999, 12, 31, 23, 59, 59, 0)), QStringLiteral("1999-12-31 23:59:59"));
        const WallClock clock = [] { return at(2026, 11, 30, 0, 0, 1, 500000); };
        QCOMPARE(now_kst_string(clock), QStringLiteral("2026-11-30 00:00:01"));
    }

    void now_kst_string_reads_the_real_clock() {
        const QString text = now_kst_string();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        const QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(parsed.isValid());
        // Text without a zone is parsed as local time, so this holds only if the function returns
        // local time. The tolerance covers the dropped fraction and the time between the two clock
        // reads.
        QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTime())) < 5);
    }
};

// No widgets are used, so a run without a GUI application is enough.
QTEST_GUILESS_MAIN(TestLogTime)
#include "tst_log_time.moc"
