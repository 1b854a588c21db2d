/*
 * Checks both directions of the hex conversion with tables of cases. Qt Test runs each test
 * function once for each row that its namesake ending in _data adds, and QFETCH reads that row's
 * columns by name. The parser's rows expect either bytes with an empty error, or a message quoting
 * the refused token with no bytes.
 */
#include "serial/hex_text.h"

#include <QTest>

using namespace kivo;

// Hex text both ways: rendering received bytes and reading what the user types.
class TstHexText : public QObject {
    Q_OBJECT

private slots:
    void bytesToHex_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one byte") << QByteArray("\x0a", 1) << "0A";
        QTest::newRow("OK CR LF") << QByteArray("OK\r\n") << "4F 4B 0D 0A";
        // The length is given because the first byte is zero, which would otherwise end the
        // literal at once.
        QTest::newRow("extremes upper-case") << QByteArray("\x00\xff\xab", 3) << "00 FF AB";
    }
    void bytesToHex() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, hex);
        QCOMPARE(bytes_to_hex(bytes), hex);
    }

    void parseHexLoose_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const auto ok = [](const char* name, const QString& input, const QByteArray& bytes) {
            QTest::newRow(name) << input << bytes << QString();
        };
        const auto bad = [](const char* name, const QString& input, const QString& token) {
            QTest::newRow(name) << input << QByteArray() << QStringLiteral("HEX format error: %1").arg(token);
        };
        ok("spaced pairs", "AA BB 0D 0A", QByteArray::fromHex("AABB0D0A"));
        ok("0x prefixes", "0xAA 0x0D 0x0A", QByteArray::fromHex("AA0D0A"));
        ok("commas", "0xAA,0x0D,0x0A", QByteArray::fromHex("AA0D0A"));
        ok("underscores and commas, lower case", "aa_bb,0d 0a", QByteArray::fromHex("AABB0D0A"));
        // Without a prefix, an even run is cut into pairs; an odd run longer than one digit is
        // refused, as "ABC" below.
        ok("one long run", "AABB0D0A", QByteArray::fromHex("AABB0D0A"));
        ok("single digits", "A B C", QByteArray::fromHex("0A0B0C"));
        ok("upper-case prefix, one digit", "0X7 5", QByteArray::fromHex("0705"));
        // A prefixed token is one number, judged by value: 0x00FF is 255 and fits a byte, while
        // 0x100 is 256 and does not.
        ok("prefix with leading zeros", "0x00FF", QByteArray::fromHex("FF"));
        // The prefix does not carry over the underscore: 0x1 gives 01 and the bare F gives 0F.
        ok("underscore splits a number", "0x1_F", QByteArray::fromHex("010F"));
        ok("surrounding and inner white space", "  \t01   02\n", QByteArray::fromHex("0102"));
        ok("only spaces", "   ", QByteArray());
        ok("only separators", " ,_ , ", QByteArray());
        ok("nothing", "", QByteArray());
        bad("three digits", "ABC", "ABC");
        bad("five digits", "ABCDE", "ABCDE");
        bad("prefix alone", "0x", "0x");
        bad("prefix over FF", "0x100", "0x100");
        bad("prefix with two bytes", "0xAABB", "0xAABB");
        // AA is valid on its own, but its byte is dropped too, so a caller never gets half an
        // input.
        bad("first bad token ends it, nothing kept", "AA GG", "GG");
        bad("first of several bad tokens", "01 ZZ 0xYY", "ZZ");
        // These are Arabic-Indic digits, which QChar::isDigit accepts; the parser has to take
        // ASCII only.
        bad("non-ASCII digit", QStringLiteral("\u0661\u0662"), QStringLiteral("\u0661\u0662"));
    }
    void parseHexLoose() {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const HexParseResult result = parse_hex_loose(input);
        QCOMPARE(result.error, error);
        QCOMPARE(result.ok(), error.isEmpty());
        QCOMPARE(result.bytes, bytes);
    }
};

QTEST_GUILESS_MAIN(TstHexText)
#include "tst_hex_text.moc"
