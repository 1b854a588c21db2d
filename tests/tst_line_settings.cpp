/*
 * Checks the functions that turn the control texts into line-ending bytes, a LineFormat and a HEX
 * send wait. Each _data slot fills a table of named rows, and QTest runs the slot of the same name
 * once per row, where QFETCH reads the columns by name. A column's name and type must therefore
 * agree between the two slots. The pacing test passes the clock values in as numbers, so nothing
 * here sleeps or opens a port.
 */
#include "serial/line_settings.h"

#include <QTest>

using namespace kivo;

// Lets QTest carry a LineFormat as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(kivo::LineFormat)

// Line endings, line formats and HEX send pacing as the controls select them.
class TstLineSettings : public QObject {
    Q_OBJECT

private slots:
    void lineEnding_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("None") << "None" << QByteArray();
        QTest::newRow("NL") << R"(NL (\n))" << QByteArray("\n");
        QTest::newRow("CR") << R"(CR (\r))" << QByteArray("\r");
        // This text also contains "NL (", so a lookup that tried the plain NL entry first would
        // return one byte, \n, instead of two.
        QTest::newRow("CR+NL beats its own nl (") << R"(CR+NL (\r\n))" << QByteArray("\r\n");
        QTest::newRow("case does not matter") << R"(cr+nl (\R\N))" << QByteArray("\r\n");
        QTest::newRow("unknown text") << "LF" << QByteArray();
    }
    void lineEnding() {
        QFETCH(QString, item);
        QFETCH(QByteArray, bytes);
        QCOMPARE(line_ending_bytes(item), bytes);
    }

    void hexLineFormat_data() {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<LineFormat>("format");
        QTest::newRow("defaults") << "8"
                                  << "None"
                                  << "1" << LineFormat{8, Parity::None, StopBits::One};
        QTest::newRow("7E2") << "7"
                             << "Even"
                             << "2" << LineFormat{7, Parity::Even, StopBits::Two};
        QTest::newRow("5O1.5") << "5"
                               << "Odd"
                               << "1.5" << LineFormat{5, Parity::Odd, StopBits::OneAndHalf};
        QTest::newRow("6") << "6"
                           << "None"
                           << "1" << LineFormat{6, Parity::None, StopBits::One};
        QTest::newRow("unknown texts fall back") << "9"
                                                 << "Mark"
                                                 << "3" << LineFormat{};
        QTest::newRow("empty texts fall back") << ""
                                               << ""
                                               << "" << LineFormat{};
    }
    void hexLineFormat() {
        QFETCH(QString, bits);
        QFETCH(QString, parity);
        QFETCH(QString, stop);
        QFETCH(LineFormat, format);
        QCOMPARE(hex_line_format(bits, parity, stop), format);
    }

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    void asciiIsAlways8N1() { QCOMPARE(ascii_line_format(), (LineFormat{8, Parity::None, StopBits::One})); }

    void hexPacing_data() {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("last");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("wait_line"); // empty: the send may go
        // A last time of 0.0 means nothing was sent yet. Taken as a real time, it would leave 4.5
        // s to wait.
        QTest::newRow("no earlier send") << 0.5 << 0.0 << 5 << QString();
        QTest::newRow("interval 5, 2 s later") << 102.0 << 100.0 << 5 << "[HEX Send Wait] Available in 3.0s";
        QTest::newRow("interval 1, half a second later")
            << 100.5 << 100.0 << 1 << "[HEX Send Wait] Available in 0.5s";
        // The interval 0 counts as 1, so 1 - 0.25 leaves 0.75 s, shown as 0.8.
        QTest::newRow("interval below 1 still waits 1 s")
            << 100.25 << 100.0 << 0 << "[HEX Send Wait] Available in 0.8s";
        // 0.96 s remain; cutting instead of rounding would show 0.9.
        QTest::newRow("rounded to nearest") << 100.04 << 100.0 << 1 << "[HEX Send Wait] Available in 1.0s";
        // The boundary belongs to sending: with 1.0 s gone of 1 there is no remaining value, not a
        // wait of 0.0s.
        QTest::newRow("exactly the interval may go") << 101.0 << 100.0 << 1 << QString();
        QTest::newRow("interval 60") << 130.0 << 100.0 << 60 << "[HEX Send Wait] Available in 30.0s";
        QTest::newRow("long after") << 500.0 << 100.0 << 60 << QString();
    }
    void hexPacing() {
        QFETCH(double, now);
        QFETCH(double, last);
        QFETCH(int, interval);
        QFETCH(QString, wait_line);
        const std::optional<double> remain = hex_send_remaining(now, last, interval);
        // Presence is compared first, as an empty optional must not be dereferenced for the text.
        QCOMPARE(remain.has_value(), !wait_line.isEmpty());
        if (remain)
            QCOMPARE(hex_send_wait_line(*remain), wait_line);
    }
};

QTEST_GUILESS_MAIN(TstLineSettings)
#include "tst_line_settings.moc"
