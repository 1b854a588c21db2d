// The parts of the port's reader thread that hold without a line: the
// hand-off queue between the thread and the window, the pause policy and the
// priority policy.
#include "serial/reader/read_pause.h"
#include "serial/reader/reader_priority.h"
#include "serial/reader/receive_queue.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace kivo;

class TstPortReader : public QObject {
    Q_OBJECT

private slots:
    // A producer thread that waits for room, and a consumer that takes in
    // odd-sized pieces: every byte arrives once, in order, and the queue
    // never holds more than its limit.
    void queueHandsOverEveryByteInOrderWithinItsLimit() {
        constexpr qint64 LIMIT = 1000;
        constexpr qint64 TOTAL = 2'000'000;
        ReceiveQueue queue(LIMIT);
        std::atomic<qint64> largest{0};
        std::thread producer([&] {
            qint64 next = 0;
            while (next < TOTAL) {
                const qint64 room = queue.wait_for_room();
                QByteArray piece;
                for (qint64 i = 0; i < std::min<qint64>(room, 333) && next < TOTAL; ++i)
                    piece.append(char(next++ % 251));
                queue.push(piece.constData(), piece.size());
                largest = std::max(largest.load(), queue.size());
            }
        });
        qint64 taken = 0;
        bool in_order = true;
        while (taken < TOTAL) {
            const QByteArray chunk = queue.take(257);
            for (char byte : chunk)
                in_order = in_order && byte == char(taken++ % 251);
        }
        producer.join();
        QVERIFY(in_order);
        QCOMPARE(taken, TOTAL);
        QVERIFY(largest <= LIMIT);
    }

    // Each chunk keeps the time it was read at: a take gives the time of every
    // part it holds, also of a chunk an earlier take cut.
    void queueHandsOverWhenEachChunkWasRead() {
        ReceiveQueue queue(100);
        queue.push("abc", 3, 10);
        queue.push("de", 2, 20);
        queue.push("f", 1, 30);
        QList<ReadTime> times;
        QCOMPARE(queue.take(4, &times), QByteArray("abcd"));
        QCOMPARE(times, (QList<ReadTime>{{0, 10}, {3, 20}}));
        times.clear();
        QCOMPARE(queue.take(10, &times), QByteArray("ef"));
        QCOMPARE(times, (QList<ReadTime>{{0, 20}, {1, 30}}));
        queue.push("g", 1, 40);
        queue.clear();
        queue.push("h", 1, 50);
        times.clear();
        QCOMPARE(queue.take(10, &times), QByteArray("h"));
        QCOMPARE(times, (QList<ReadTime>{{0, 50}}));
    }

    // A full queue holds its reader until the window takes some, raises the
    // limit, or stops it.
    void fullQueueHoldsTheReaderUntilRoomOrStop() {
        ReceiveQueue queue(4);
        queue.push("abcd", 4);
        std::atomic<qint64> room{-1};
        std::thread reader([&] { room = queue.wait_for_room(); });
        QTest::qWait(50);
        QCOMPARE(room.load(), qint64(-1));
        queue.set_limit(10);
        reader.join();
        QCOMPARE(room.load(), qint64(6));

        queue.push("efghij", 6);
        std::thread stopped([&] { room = queue.wait_for_room(); });
        queue.stop();
        stopped.join();
        QCOMPARE(room.load(), qint64(0));
        QCOMPARE(queue.take(100), QByteArray("abcdefghij"));
    }

    // Resume lowers the limit below the backlog of the pause. The reader must
    // keep reading while the window works through that backlog (an adapter
    // loses what is not read), and the old limit comes back once it is gone.
    void lowerLimitLeavesTheBacklogOutOfTheReadersRoom() {
        ReceiveQueue queue(1000);
        queue.push(QByteArray(900, 'p').constData(), 900);
        queue.set_limit(100);
        QCOMPARE(queue.wait_for_room(), qint64(100));
        queue.push(QByteArray(60, 'r').constData(), 60);
        QCOMPARE(queue.wait_for_room(), qint64(40));
        queue.set_limit(100); // the same limit again changes nothing
        QCOMPARE(queue.wait_for_room(), qint64(40));
        QCOMPARE(queue.take(500).size(), 500);
        QCOMPARE(queue.wait_for_room(), qint64(40));
        QCOMPARE(queue.take(430).size(), 430); // the backlog is gone, 30 read since
        QCOMPARE(queue.wait_for_room(), qint64(70));
        queue.set_limit(1000);
        QCOMPARE(queue.wait_for_room(), qint64(970));
    }

    // What the reader pushed before the line went stays to be taken; the
    // reason comes with it, and a new opening starts without it.
    void endReasonKeepsTheLastBytes() {
        ReceiveQueue queue(100);
        queue.push("last", 4);
        queue.finish(QStringLiteral("gone"));
        queue.finish(QStringLiteral("later"));
        QCOMPARE(queue.end_reason(), QStringLiteral("gone"));
        QCOMPARE(queue.take(10), QByteArray("last"));
        queue.restart();
        QCOMPARE(queue.end_reason(), std::nullopt);
    }

    // The pause keeps what a line brings meanwhile at a quarter of the system's
    // 4,096-byte buffer, counted at the line's frame.
    void readerPauseFollowsTheLine_data() {
        QTest::addColumn<qint64>("baud");
        QTest::addColumn<int>("frame_bits");
        QTest::addColumn<qint64>("last_read");
        QTest::addColumn<qint64>("span_us");
        QTest::addColumn<qint64>("pause_us");
        QTest::newRow("921,600 baud 8N1")
            << qint64(921'600) << 10 << qint64(460) << qint64(0) << qint64(11'111);
        QTest::newRow("1 Mbaud 8N1") << qint64(1'000'000) << 10 << qint64(100) << qint64(0) << qint64(10'240);
        QTest::newRow("1.5 Mbaud 8N1") << qint64(1'500'000) << 10 << qint64(100) << qint64(0) << qint64(6826);
        QTest::newRow("2 Mbaud 8N1") << qint64(2'000'000) << 10 << qint64(100) << qint64(0) << qint64(5120);
        QTest::newRow("3 Mbaud 8N1") << qint64(3'000'000) << 10 << qint64(100) << qint64(0) << qint64(3413);
        QTest::newRow("12 Mbaud 8N1") << qint64(12'000'000) << 10 << qint64(1) << qint64(0) << qint64(853);
        QTest::newRow("12 Mbaud, 5N1") << qint64(12'000'000) << 7 << qint64(1) << qint64(0) << qint64(597);
        QTest::newRow("a frame shorter than any line")
            << qint64(12'000'000) << 3 << qint64(1) << qint64(0) << qint64(597);
        QTest::newRow("slow line, capped")
            << qint64(9600) << 10 << qint64(10) << qint64(0) << READER_PAUSE_MAX_US;
        QTest::newRow("no rate known: the fastest")
            << qint64(0) << 10 << qint64(10) << qint64(0) << qint64(853);
        QTest::newRow("faster than its rate: a short pause")
            << qint64(115'200) << 10 << qint64(2048) << qint64(0) << READER_FAST_LINE_PAUSE_US;
        QTest::newRow("the system's buffer at its limit: no pause")
            << qint64(115'200) << 10 << READER_LINE_FULL_BYTES << qint64(0) << qint64(0);
        QTest::newRow("a full pseudo-terminal read: no pause")
            << qint64(0) << 10 << qint64(4095) << qint64(0) << qint64(0);
        // The rate a read shows over the time since the one before counts too.
        QTest::newRow("a few bytes right after a full read: as fast as they came")
            << qint64(115'200) << 10 << qint64(511) << qint64(40) << qint64(160);
        QTest::newRow("a pseudo-terminal at 92,160 B/s on a 115,200-baud port: half the buffer, capped")
            << qint64(115'200) << 10 << qint64(1843) << qint64(20'000) << READER_PAUSE_MAX_US;
        QTest::newRow("faster than its rate at 3 Mbaud: half the buffer at that rate")
            << qint64(3'000'000) << 10 << qint64(2000) << qint64(1000) << qint64(1024);
        QTest::newRow("12 Mbaud, a read a little late: the short pause after a large read")
            << qint64(12'000'000) << 10 << qint64(1100) << qint64(900) << READER_FAST_LINE_PAUSE_US;
        QTest::newRow("a slow line after its pause: the line's own pause")
            << qint64(115'200) << 10 << qint64(230) << qint64(20'000) << READER_PAUSE_MAX_US;
        QTest::newRow("921,600 baud at its rate: the line's own pause")
            << qint64(921'600) << 10 << qint64(460) << qint64(5000) << qint64(11'111);
        QTest::newRow("a quiet line's first bytes: the line's own pause")
            << qint64(921'600) << 10 << qint64(3) << qint64(1'000'000) << qint64(11'111);
    }
    void readerPauseFollowsTheLine() {
        QFETCH(qint64, baud);
        QFETCH(int, frame_bits);
        QFETCH(qint64, last_read);
        QFETCH(qint64, span_us);
        QFETCH(qint64, pause_us);
        QCOMPARE(reader_pause_us(baud, frame_bits, last_read, span_us), pause_us);
        // Whatever the line, a pause never lets it bring more than the budget.
        if (baud > 0 && last_read < READER_PAUSE_BUDGET_BYTES)
            QVERIFY(pause_us * baud / std::max(frame_bits, SHORTEST_FRAME_BITS) / 1'000'000 <=
                    READER_PAUSE_BUDGET_BYTES);
    }

    // A line faster than its baud rate that was found full lately is read as
    // soon as it brings more; a line at its rate keeps its budgeted pause.
    void noPauseWhileAFastLineHoldsBack_data() {
        QTest::addColumn<qint64>("baud");
        QTest::addColumn<qint64>("last_read");
        QTest::addColumn<qint64>("span_us");
        QTest::addColumn<qint64>("pause_us");
        QTest::newRow("a few bytes right after a full read")
            << qint64(115'200) << qint64(511) << qint64(40) << qint64(0);
        QTest::newRow("a relay's burst after a wait, slow as it looks")
            << qint64(115'200) << qint64(400) << qint64(2000) << qint64(0);
        QTest::newRow("an adapter at its own rate: its own pause")
            << qint64(921'600) << qint64(460) << qint64(5000) << qint64(11'111);
        QTest::newRow("12 Mbaud at its rate: the short pause after a large read")
            << qint64(12'000'000) << qint64(1100) << qint64(900) << READER_FAST_LINE_PAUSE_US;
    }
    void noPauseWhileAFastLineHoldsBack() {
        QFETCH(qint64, baud);
        QFETCH(qint64, last_read);
        QFETCH(qint64, span_us);
        QFETCH(qint64, pause_us);
        QCOMPARE(reader_pause_us(baud, 10, last_read, span_us, true), pause_us);
    }

    // Reads of a line, each as (bytes, microseconds since the one before), and
    // whether the reader should be at real time after each quarter second.
    void realTimeOnlyWhileTheLineKeepsToItsBaud_data() {
        QTest::addColumn<qint64>("baud");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("every_us");
        QTest::addColumn<bool>("realtime");
        // 115,200 baud 8N1 brings 11,520 B/s: four times that is 46,080 B/s.
        QTest::newRow("a pseudo-terminal read flat out") << qint64(115200) << qint64(4095) << qint64(200) << false;
        QTest::newRow("a UART at its rate") << qint64(115200) << qint64(1152) << qint64(100'000) << true;
        QTest::newRow("just under four times its rate") << qint64(115200) << qint64(4600) << qint64(100'000) << true;
        QTest::newRow("over four times its rate") << qint64(115200) << qint64(4700) << qint64(100'000) << false;
        // An adapter's latency timer: 16 ms of a 3-Mbaud line at once, and
        // read again right after: fast for one read, at its rate over the window.
        QTest::newRow("an adapter's bursts at 3 Mbaud") << qint64(3'000'000) << qint64(4800) << qint64(16'000)
                                                        << true;
        QTest::newRow("an unknown rate, taken as 12 Mbaud") << qint64(0) << qint64(4095) << qint64(2000) << true;
    }
    void realTimeOnlyWhileTheLineKeepsToItsBaud() {
        QFETCH(qint64, baud);
        QFETCH(qint64, bytes);
        QFETCH(qint64, every_us);
        QFETCH(bool, realtime);
        ReaderPriority priority;
        QVERIFY(priority.realtime());
        qint64 now_us = 1'000'000;
        // Nothing is decided before a whole window has passed.
        QVERIFY(!priority.count_read(bytes, now_us, baud, 10));
        int changes = 0;
        for (qint64 end = now_us + 2 * READER_RATE_WINDOW_US; now_us < end;) {
            now_us += every_us;
            changes += priority.count_read(bytes, now_us, baud, 10);
        }
        QCOMPARE(priority.realtime(), realtime);
        // It says so once, not at every window.
        QCOMPARE(changes, realtime ? 0 : 1);
        // A line that falls quiet, or back to its rate, gets real time back.
        now_us += 2 * READER_RATE_WINDOW_US;
        QCOMPARE(priority.count_read(1, now_us, baud, 10), !realtime);
        QVERIFY(priority.realtime());
    }

    void frameBitsFollowTheLineFormat() {
        QCOMPARE(line_frame_bits(8, Parity::None, StopBits::One), 10);
        QCOMPARE(line_frame_bits(7, Parity::Even, StopBits::Two), 11);
        QCOMPARE(line_frame_bits(5, Parity::None, StopBits::OneAndHalf), 7);
    }
};

QTEST_GUILESS_MAIN(TstPortReader)
#include "tst_port_reader.moc"
