/*
 * Checks the grouping of received bytes into one hex line. The held text and the time of its last
 * chunk live in the caller's variables: hold_hex_chunk adds to them and returns finished lines,
 * while take_idle_held_line hands the line over once the data has paused. Times are passed in as
 * plain numbers, so no test has to wait.
 */
#include "serial/hex_grouping.h"

#include "serial/hex_text.h"

#include <QTest>

using namespace kivo;

// HEX mode's held line: chunks join one line until the data pauses.
class TstHexGrouping : public QObject {
    Q_OBJECT

private slots:
    void chunksAtConsecutiveTicksJoinOneLine() {
        QString held;
        double last = 0.0;
        // The 10 s since last = 0.0 write no line, as nothing is held yet.
        QCOMPARE(hold_hex_chunk(held, last, "OK", 10.00), QString());
        QCOMPARE(hold_hex_chunk(held, last, "\r\n", 10.08), QString());
        QCOMPARE(held, "4F 4B 0D 0A");
        QCOMPARE(last, 10.08);
        QCOMPARE(take_idle_held_line(held, last, 10.18), QString()); // exactly 0.1 s: not yet idle
        QCOMPARE(take_idle_held_line(held, last, 10.23), "4F 4B 0D 0A\n");
        QVERIFY(held.isEmpty());
        QCOMPARE(last, 10.08);
    }

    void chunkAfterIdleGapWritesHeldLineFirst() {
        QString held;
        double last = 0.0;
        hold_hex_chunk(held, last, "\xaa\xbb", 5.0);
        QCOMPARE(hold_hex_chunk(held, last, "\xcc", 5.2), "AA BB\n");
        QCOMPARE(held, "CC");
    }

    void flushLeavesEmptyHeldLineAlone() {
        QString held;
        // The idle time is long past, yet the result is empty, not a lone newline.
        QCOMPARE(take_idle_held_line(held, 0.0, 99.0), QString());
    }

    // A device that never pauses still gets its data shown, in lines of a
    // fixed size, wherever the reads happen to cut the stream.
    void continuousStreamIsCutAtTheCap() {
        QByteArray stream;
        for (int i = 0; i < HELD_LINE_MAX_BYTES * 2 + 100; ++i)
            stream.append(char(i));
        for (const qsizetype chunk_size : {qsizetype(1000), qsizetype(4096), qsizetype(50000)}) {
            QString held;
            double last = 0.0;
            double now = 1.0;
            QString shown;
            // Steps of 0.08 s stay below the 0.1 s idle limit, so only the cap can end a line
            // here.
            for (qsizetype at = 0; at < stream.size(); at += chunk_size, now += 0.08)
                shown += hold_hex_chunk(
                    held, last, QByteArrayView(stream).sliced(at, std::min(chunk_size, stream.size() - at)),
                    now);
            const QString expected = bytes_to_hex(stream.first(HELD_LINE_MAX_BYTES)) + '\n' +
                                     bytes_to_hex(stream.sliced(HELD_LINE_MAX_BYTES, HELD_LINE_MAX_BYTES)) +
                                     '\n';
            QCOMPARE(shown, expected);
            QCOMPARE(held, bytes_to_hex(stream.last(100)));
            // The count is of bytes, not characters: 100 bytes are held as 299 characters, 200
            // digits and 99 spaces.
            QCOMPARE(held_line_bytes(held), 100);
        }
    }
};

QTEST_GUILESS_MAIN(TstHexGrouping)
#include "tst_hex_grouping.moc"
