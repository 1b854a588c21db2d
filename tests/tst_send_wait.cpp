/*
 * Checks the two parts of waiting for a send: the time limit worked out from a byte count and a
 * baud rate, and the polling wait for an output queue. Both tests are data driven, with a _data
 * slot filling the rows its partner fetches. The limit is pure arithmetic, while the wait runs
 * against a scripted callable and real elapsed time.
 */
#include "serial/send_wait.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kivo;

Q_DECLARE_METATYPE(kivo::QueueWait)

// How long a send may wait for its bytes to leave the port, and the bounded
// wait for an output queue to empty.
class TstSendWait : public QObject {
    Q_OBJECT

private slots:
    // The rows work out to 12 bit times per byte, rounded up to a whole millisecond, plus 500 ms:
    // 4096 * 12 * 1000 / 300 = 163840, and one byte at 9600 takes 1.25 ms, counted as 2. A rate of
    // 0 gives the result for 1 baud, 12000 ms.
    void limitIsTheTimeOnTheWirePlusTheMargin_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint32>("baud");
        QTest::addColumn<qint64>("limit_ms");
        QTest::newRow("nothing: the margin alone") << qint64(0) << 115200 << qint64(500);
        QTest::newRow("one byte at 9600, rounded up") << qint64(1) << 9600 << qint64(2 + 500);
        QTest::newRow("4 KiB at 300 baud") << qint64(4096) << 300 << qint64(163840 + 500);
        QTest::newRow("60000 B at 115200") << qint64(60000) << 115200 << qint64(6250 + 500);
        QTest::newRow("1 MB at 921600") << qint64(1000000) << 921600 << qint64(13021 + 500);
        QTest::newRow("a rate below 1 errs on the long side") << qint64(1) << 0 << qint64(12000 + 500);
    }
    void limitIsTheTimeOnTheWirePlusTheMargin() {
        QFETCH(qint64, bytes);
        QFETCH(qint32, baud);
        QFETCH(qint64, limit_ms);
        QCOMPARE(send_wait_limit_ms(bytes, baud), limit_ms);
    }

    // A queue that empties, one that never does, and one that cannot be asked.
    void waitForEmptyQueue_data() {
        QTest::addColumn<int>("answers_before_empty"); // -1: never empties
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QueueWait>("outcome");
        QTest::newRow("already empty") << 0 << false << QueueWait::Empty;
        QTest::newRow("empties after a few looks") << 3 << false << QueueWait::Empty;
        QTest::newRow("never empties") << -1 << false << QueueWait::TimedOut;
        QTest::newRow("cannot be asked") << -1 << true << QueueWait::Failed;
    }
    void waitForEmptyQueue() {
        QFETCH(int, answers_before_empty);
        QFETCH(bool, fails);
        QFETCH(QueueWait, outcome);
        constexpr qint64 LIMIT_MS = 60;
        int asked = 0;
        const auto queued = [&]() -> std::optional<qint64> {
            ++asked;
            if (fails)
                return std::nullopt;
            // With 3 answers before empty, the first three looks report 17 bytes and the fourth
            // reports 0; with -1 it stays at 17.
            return answers_before_empty >= 0 && asked > answers_before_empty ? 0 : 17;
        };
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(wait_for_empty_queue(queued, LIMIT_MS), outcome);
        const qint64 elapsed = timer.elapsed();
        if (outcome == QueueWait::TimedOut) {
            QVERIFY2(elapsed >= LIMIT_MS, qPrintable(QString::number(elapsed)));
            QVERIFY(asked > 2); // looked again and again, not once at the end
        } else {
            // A final answer ends the wait at once: one look on failure, four in the row with 3.
            QCOMPARE(asked, fails ? 1 : answers_before_empty + 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstSendWait)
#include "tst_send_wait.moc"
