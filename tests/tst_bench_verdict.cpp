/*
 * Checks the rule that sorts a benchmark row into passed, failed or host late from the match, a
 * slow append, the bytes dropped, the model's lateness and the line rate. The expected outcome of
 * a row then goes through exit_status and back, so it must also survive as a process exit status.
 */
#include "bench/row_verdict.h"

#include <QTest>

using namespace kivo::bench;

// Lets a QTest data column carry the outcome, as columns store their values by meta type.
Q_DECLARE_METATYPE(kivo::bench::RowOutcome)

// How the benchmark tells a loss the host made from one the program made.
class TstBenchVerdict : public QObject {
    Q_OBJECT

private slots:
    void outcomeBlamesTheHostOnlyForLossItCouldMake_data() {
        QTest::addColumn<bool>("matched");
        QTest::addColumn<bool>("slow_append");
        QTest::addColumn<qint64>("dropped");
        QTest::addColumn<double>("late_ms");
        QTest::addColumn<double>("rate");
        QTest::addColumn<RowOutcome>("outcome");
        // A burst of the model throttles the line, with a quarter of it left
        // unread, after 2.45 ms at 1.2 MB/s, 9.8 ms at 300,000 B/s and 32 ms at
        // 92,160 B/s.
        QTest::newRow("exact") << true << false << qint64(0) << 19.7 << 1.2e6 << RowOutcome::Passed;
        // At this rate 2.5 ms is just past the 2.45 ms limit; the next row's 2.4 ms falls just
        // short, so the same loss counts as the program's.
        QTest::newRow("loss, the model late")
            << false << false << qint64(938) << 2.5 << 1.2e6 << RowOutcome::HostLate;
        QTest::newRow("loss, the model on time")
            << false << false << qint64(938) << 2.4 << 1.2e6 << RowOutcome::Failed;
        QTest::newRow("loss at 3 Mbaud, the model late")
            << false << false << qint64(44) << 10.9 << 300000.0 << RowOutcome::HostLate;
        QTest::newRow("loss at 3 Mbaud, the model on time")
            << false << false << qint64(674) << 4.5 << 300000.0 << RowOutcome::Failed;
        // 16 ms would excuse a loss at both faster rates, but here the limit is 32 ms.
        QTest::newRow("loss at 921,600 baud, 16 ms late")
            << false << false << qint64(50) << 16.0 << 92160.0 << RowOutcome::Failed;
        // 19.7 ms is past the 9.8 ms limit, yet the slow append decides.
        QTest::newRow("loss, the model late, a slow append")
            << false << true << qint64(50) << 19.7 << 300000.0 << RowOutcome::Failed;
        QTest::newRow("a mismatch without loss")
            << false << false << qint64(0) << 19.7 << 1.2e6 << RowOutcome::Failed;
        QTest::newRow("a slow append") << true << true << qint64(0) << 0.0 << 0.0 << RowOutcome::Failed;
    }
    void outcomeBlamesTheHostOnlyForLossItCouldMake() {
        QFETCH(bool, matched);
        QFETCH(bool, slow_append);
        QFETCH(qint64, dropped);
        QFETCH(double, late_ms);
        QFETCH(double, rate);
        QFETCH(RowOutcome, outcome);
        QCOMPARE(row_outcome(matched, slow_append, dropped, late_ms, rate), outcome);
        QCOMPARE(outcome_of_exit_status(exit_status(outcome)), outcome);
    }
};

QTEST_APPLESS_MAIN(TstBenchVerdict)
#include "tst_bench_verdict.moc"
