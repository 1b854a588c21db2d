/*
 * Feeds raw bytes to AsciiReceiveDecoder and compares the text that comes out. Fixed tables first
 * pin down what a whole chunk shows and what each of two successive reads shows. One decoder
 * object must see the reads of a stream in order, because an unfinished character and a CR at the
 * end of a read carry over to the next call until reset() clears them. The last test then compares
 * a stream decoded in one call with the same stream cut at many places, using decode_in_pieces().
 */
#include "serial/receive_decoder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kivo;

namespace {

// Cuts are offsets from the start of the stream, not piece lengths; they must ascend and stay
// within it, since sliced() requires a valid range. Cuts {2, 5} on 9 bytes give pieces of 2, 3 and
// 4 bytes. An empty list decodes the whole stream in one call.
QString decode_in_pieces(const QByteArray& stream, const QList<qsizetype>& cuts) {
    AsciiReceiveDecoder decoder;
    QString text;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        text += decoder.decode(QByteArrayView(stream).sliced(from, cut - from));
        from = cut;
    }
    text += decoder.decode(QByteArrayView(stream).sliced(from));
    return text;
}

} // namespace

// The ASCII receive path's text: what each byte sequence shows, and that the
// way the port cuts the stream into reads never changes it.
class TstReceiveDecoder : public QObject {
    Q_OBJECT

private slots:
    void wholeChunk_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK CR LF") << QByteArray("OK\r\n") << "OK\n";
        QTest::newRow("lone CR") << QByteArray("a\rb") << "a\nb";
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << "\n\n";
        QTest::newRow("LF CR") << QByteArray("\n\r") << "\n\n";
        QTest::newRow("NUL only") << QByteArray(5, '\0') << "";
        // The length 5 is given because the NUL would otherwise end the literal. A NUL shows
        // nothing, yet it parts the CR from the LF, so each makes its own break.
        QTest::newRow("NUL between CR and LF keeps both breaks") << QByteArray("a\r\0\nb", 5) << "a\n\nb";
        // Unlike the NUL above, the invalid byte vanishes before line ends are paired, so CR and
        // LF meet and give one break.
        QTest::newRow("invalid between CR and LF is dropped first") << QByteArray("a\r\xff\nb") << "a\nb";
        QTest::newRow("invalid only") << QByteArray("\xff\xfe\xc0\x80\x80") << "";
        QTest::newRow("two-, three-, four-byte characters")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << QStringLiteral("é€\U0001F600");
        // E2 82 wants a third byte, but A cannot continue it: the two bytes are dropped and A is
        // kept. The literal is split because \x82A would be read as one hex escape.
        QTest::newRow("broken sequence gives back the byte that broke it") << QByteArray("\xe2\x82"
                                                                                         "A")
                                                                           << "A";
        QTest::newRow("overlong and surrogate forms dropped") << QByteArray("\xc1\xbf"
                                                                            "x\xe0\x80\x80"
                                                                            "y\xed\xa0\x80"
                                                                            "z")
                                                              << "xyz";
        // F4 90 80 80 would encode U+110000, one past the last code point.
        QTest::newRow("above U+10FFFF dropped") << QByteArray("\xf4\x90\x80\x80"
                                                              "q")
                                                << "q";
        QTest::newRow("incomplete at the very end dropped") << QByteArray("ok\xe2\x82") << "ok";
    }
    void wholeChunk() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        AsciiReceiveDecoder decoder;
        QCOMPARE(decoder.decode(bytes), text);
    }

    // Cuts that the written per-read rules would get wrong: a character or a
    // CR LF split across two reads.
    void splitAcrossReads_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("first_text");
        QTest::addColumn<QString>("second_text");
        QTest::newRow("é split") << QByteArray("caf\xc3") << QByteArray("\xa9!") << "caf"
                                 << QStringLiteral("é!");
        QTest::newRow("emoji split 1+3")
            << QByteArray("\xf0") << QByteArray("\x9f\x98\x80") << "" << QStringLiteral("\U0001F600");
        // The CR shows its break at once, without waiting for the next read, so the LF that opens
        // that read must be swallowed.
        QTest::newRow("CR | LF") << QByteArray("OK\r") << QByteArray("\nnext") << "OK\n"
                                 << "next";
        QTest::newRow("CR | CR LF") << QByteArray("\r") << QByteArray("\r\n") << "\n"
                                    << "\n";
        QTest::newRow("CR | NUL LF") << QByteArray("\r") << QByteArray("\0\n", 2) << "\n"
                                     << "\n";
        QTest::newRow("cut sequence broken by the next read")
            << QByteArray("\xe2\x82") << QByteArray("A") << ""
            << "A";
    }
    void splitAcrossReads() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, first_text);
        QFETCH(QString, second_text);
        AsciiReceiveDecoder decoder;
        QCOMPARE(decoder.decode(first), first_text);
        QCOMPARE(decoder.decode(second), second_text);
    }

    // The first call ends with a CR already shown as a break and with the first byte of a
    // character. After reset() the LF counts as a new break; were the CR still remembered, it
    // would be swallowed and the result would be "y".
    void resetForgetsCarriedState() {
        AsciiReceiveDecoder decoder;
        QCOMPARE(decoder.decode("x\r\xc3"), "x\n");
        decoder.reset();
        QCOMPARE(decoder.decode("\n\xa9y"), "\ny");
    }

    void anyCuttingGivesTheSameText_data() {
        QTest::addColumn<QByteArray>("stream");
        static const char mixed[] =
            "h\xc3\xa9llo\r\n\r\rw\0\r\0\n\xf0\x9f\x98\x80\xff\xe2\x82\r\n\xe2\x82\xac";
        // The explicit size keeps the NULs inside the array and leaves out the one that ends the
        // literal.
        QTest::newRow("mixed") << QByteArray(mixed, sizeof mixed - 1);
        QByteArray noisy;
        auto* random = QRandomGenerator::global();
        const char alphabet[] = {'\r',   '\n',   '\0',   'a',    '\xc3', '\xa9', '\xe2', '\x82',
                                 '\xac', '\xf0', '\x9f', '\x98', '\x80', '\xff', '\xed', '\xa0'};
        // The global generator is seeded anew for each process, so this stream differs from run to
        // run.
        for (int i = 0; i < 400; ++i)
            noisy.append(alphabet[random->bounded(int(sizeof alphabet))]);
        QTest::newRow("random from tricky bytes") << noisy;
    }
    void anyCuttingGivesTheSameText() {
        QFETCH(QByteArray, stream);
        // The uncut result is the reference, so this test proves consistency; the tables above
        // check the text itself.
        const QString whole = decode_in_pieces(stream, {});
        QList<qsizetype> every_byte;
        for (qsizetype i = 1; i < stream.size(); ++i)
            every_byte.append(i);
        QCOMPARE(decode_in_pieces(stream, every_byte), whole);
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 200; ++round) {
            QList<qsizetype> cuts;
            // The upper bound is exclusive, so steps are 1 to 5 bytes: no piece is empty, and the
            // last cut stays below the stream's size.
            for (qsizetype at = random->bounded(1, 6); at < stream.size(); at += random->bounded(1, 6))
                cuts.append(at);
            QCOMPARE(decode_in_pieces(stream, cuts), whole);
        }
    }
};

QTEST_GUILESS_MAIN(TstReceiveDecoder)
#include "tst_receive_decoder.moc"
