/*
 * Checks the text exporters at two levels. One test sends a fixture through export_text and
 * encode_text_file and compares the resulting bytes with stored golden files; the others call the
 * single exporters, json_quote and the encoder on short strings written in the code. Qt Test runs
 * each _data slot first and then repeats the slot of the same name for every row, which QFETCH
 * reads by column name and type. The tests share only constants, so they can run in any order.
 */
#include "capture/export_formats.h"

#include <QtTest>

using namespace kivo;

namespace {

QByteArray read_data(const QString& name) {
    QFile file(QStringLiteral(KIVO_TEST_DATA_DIR "/export/") + name);
    // Opened without QIODevice::Text, so CR bytes reach the test unchanged on every platform.
    // qFatal ends the run, so a missing file can't pass for an empty one.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

// The golden files hold LF line breaks; the written file has the native ones.
QByteArray native_line_ends(QByteArray bytes) {
#ifdef Q_OS_WIN
    // Adds a CR to every LF, even one that already follows a CR: CR LF becomes CR CR LF, just as
    // the encoder test at the end expects on Windows.
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

const QString JSON_TIME = QStringLiteral("2025-03-07 09:05:02");
// The value is \\.\COM10; its backslashes must be escaped in the JSON golden file.
const QString JSON_PORT = QStringLiteral("\\\\.\\COM10");
const QString JSON_BAUD = QStringLiteral("115200");

} // namespace

// The four export formats, byte for byte, and the line-splitting rule.
class TestExportFormats : public QObject {
    Q_OBJECT

private slots:
    // The fixture holds a tab, both quotes, & < >, Korean text, an emoji, ESC,
    // a backslash, BS, DEL, every line end of the splitting rule, two line
    // ends in a row, a line of quotes only and a final line end.
    void golden_files_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("golden");
        QTest::newRow("txt") << "txt"
                             << "expected.txt";
        QTest::newRow("csv") << "csv"
                             << "expected.csv";
        QTest::newRow("json") << "json"
                              << "expected.json";
        QTest::newRow("html") << "html"
                              << "expected.html";
        // The kind is matched without regard to case.
        QTest::newRow("upper-case kind") << "HTML"
                                         << "expected.html";
        QTest::newRow("unknown kind is txt") << "log"
                                             << "expected.txt";
    }
    void golden_files() {
        QFETCH(QString, kind);
        QFETCH(QString, golden);
        const QString source = QString::fromUtf8(read_data(QStringLiteral("fixture.txt")));
        const QByteArray written =
            encode_text_file(export_text(kind, source, JSON_TIME, JSON_PORT, JSON_BAUD));
        QCOMPARE(written, native_line_ends(read_data(golden)));
    }

    void special_texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("csv");
        // Holds only the array elements, with indent and commas; special_texts() adds the fixed
        // frame around them.
        QTest::addColumn<QString>("json_lines");
        QTest::addColumn<QString>("html_body");
        // A line break ends a line rather than separating two, so this is one empty line, not two.
        QTest::newRow("lone line break") << "\n"
                                         << "\"\"\n"
                                         << "    \"\"\n"
                                         << "\n";
        QTest::newRow("final line break") << "a\nb\n"
                                          << "\"a\"\n\"b\"\n"
                                          << "    \"a\",\n    \"b\"\n"
                                          << "a\nb\n";
        QTest::newRow("empty line between") << "a\n\nb"
                                            << "\"a\"\n\"\"\n\"b\"\n"
                                            << "    \"a\",\n    \"\",\n    \"b\"\n"
                                            << "a\n\nb";
        // CSV doubles each of the three quotes and adds the enclosing pair, which makes eight.
        QTest::newRow("quotes only") << "\"\"\""
                                     << "\"\"\"\"\"\"\"\"\n"
                                     << "    \"\\\"\\\"\\\"\"\n"
                                     << "&quot;&quot;&quot;";
        QTest::newRow("no line end") << "a,b"
                                     << "\"a,b\"\n"
                                     << "    \"a,b\"\n"
                                     << "a,b";
        QTest::newRow("CR LF is one end") << "a\r\nb\r\n"
                                          << "\"a\"\n\"b\"\n"
                                          << "    \"a\",\n    \"b\"\n"
                                          << "a\r\nb\r\n";
        // Only CR LF counts as a pair. Here LF ends "a" and CR ends an empty line, which gives
        // three lines.
        QTest::newRow("LF CR is two ends") << "a\n\rb"
                                           << "\"a\"\n\"\"\n\"b\"\n"
                                           << "    \"a\",\n    \"\",\n    \"b\"\n"
                                           << "a\n\rb";
        // The ampersand has to be replaced before the other characters. Done last, it would also
        // hit the new entity for ', turning &#x27; into &amp;#x27;.
        QTest::newRow("ampersand first") << "&lt;'"
                                         << "\"&lt;'\"\n"
                                         << "    \"&lt;'\"\n"
                                         << "&amp;lt;&#x27;";
    }
    void special_texts() {
        QFETCH(QString, text);
        QFETCH(QString, csv);
        QFETCH(QString, json_lines);
        QFETCH(QString, html_body);
        QCOMPARE(export_txt(text), text);
        QCOMPARE(export_csv(text), csv);
        // A null port string must still give the key, with an empty value.
        QCOMPARE(export_json(text, QStringLiteral("t"), QString(), QStringLiteral("9600")),
                 QStringLiteral("{\n  \"exported_at\": \"t\",\n  \"port\": \"\",\n  \"baud\": \"9600\",\n"
                                "  \"lines\": [\n") +
                     json_lines + QStringLiteral("  ]\n}"));
        QCOMPARE(export_html(text), QStringLiteral("<html><meta charset='utf-8'><body><pre>") + html_body +
                                        QStringLiteral("</pre></body></html>"));
    }

    void json_escapes_every_control_character() {
        QString all;
        for (char16_t c = 0; c < 0x20; ++c)
            all += QChar(c);
        // DEL, é and U+2028 lie above the escaped range and must come out as they are.
        all += QStringLiteral("\x7f\u00e9\u2028");
        QCOMPARE(json_quote(all), QStringLiteral("\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007"
                                                 "\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
                                                 "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017"
                                                 "\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f"
                                                 "\x7f\u00e9\u2028\""));
    }

    void encoding_has_no_bom_and_native_line_ends() {
        const QByteArray bytes = encode_text_file(QStringLiteral("é\r\n\n"));
#ifdef Q_OS_WIN
        // Each LF gains a CR whatever stands before it: CR LF LF becomes CR CR LF CR LF. The bytes
        // start with the two of é, so no BOM precedes them.
        QCOMPARE(bytes, QByteArray("\xc3\xa9\r\r\n\r\n"));
#else
        QCOMPARE(bytes, QByteArray("\xc3\xa9\r\n\n"));
#endif
    }
};

// Starts a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestExportFormats)
#include "tst_export_formats.moc"
