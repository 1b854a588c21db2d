#include "capture/log_line.h"
#include "capture/time_stamp.h"

#include <QtTest>

using namespace kivo;

namespace {
LocalTimestamp at(int y, int mo, int d, int h, int mi, int s, int us) {
    return LocalTimestamp{QDate(y, mo, d), h, mi, s, us};
}
} // namespace

// The JSON export's time stamp, and log times with leading zeros.
class TestTimeStamp : public QObject {
    Q_OBJECT

private slots:
    void kst_string_format() {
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
        QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTime())) < 5);
    }

    // A received line's stamp: the log line's time without brackets and with
    // an arrow, its milliseconds cut as the log line's are.
    void received_line_stamp_format() {
        QCOMPARE(received_line_stamp(at(2025, 1, 1, 8, 30, 0, 45999)), QStringLiteral("08:30:00.045 -> "));
        QCOMPARE(received_line_stamp(at(2025, 1, 1, 23, 59, 59, 999999)).size(), RECEIVED_LINE_STAMP_CHARS);
    }

    // A moment the reader thread noted, as the local wall clock reads it.
    void local_timestamp_at_an_epoch_moment() {
        const QDateTime local(QDate(2026, 11, 30), QTime(0, 0, 1, 500), Qt::LocalTime);
        const LocalTimestamp ts = local_timestamp_at(local.toMSecsSinceEpoch() * 1000 + 999);
        QCOMPARE(ts.date, QDate(2026, 11, 30));
        QCOMPARE(QTime(ts.hour, ts.minute, ts.second), QTime(0, 0, 1));
        QCOMPARE(ts.microsecond, 500999);
    }

    void log_line_pads_milliseconds_and_keeps_text() {
        QCOMPARE(local_log_line(at(2025, 1, 1, 8, 30, 0, 45000), QStringLiteral("  a\tb [x] 한글 ")),
                 QStringLiteral("[08:30:00.045]   a\tb [x] 한글 \n"));
    }
};

QTEST_GUILESS_MAIN(TestTimeStamp)
#include "tst_time_stamp.moc"
