// Export writers: for any monitor text the JSON parses back to the lines, the
// CSV reads back as one quoted field per line, and the HTML unescapes to the text.
#include "capture/export_formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

using namespace kivo;

namespace {

// Aborting is what makes the fuzzer report the input as a failure and keep it.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "export round trip failed: %s\n", what);
        std::abort();
    }
}

bool is_line_end(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// A second, plain reading of the line-splitting rule to hold the writers to.
QStringList reference_lines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!is_line_end(c)) {
            current += c;
            continue;
        }
        // CR LF is one break: "a\r\nb" gives "a" and "b", with no empty line between them.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        lines << current;
        current.clear();
    }
    // Text after the last break counts only when there is some: "a\n" is one line, "a\n\n" is "a"
    // and an empty line.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// Strict on purpose of the check: a field without quotes, a second field in a record or a missing
// final line feed aborts instead of being tolerated.
QStringList read_csv(const QString& csv)
{
    QStringList lines;
    qsizetype i = 0;
    while (i < csv.size()) {
        check(csv[i] == QLatin1Char('"'), "csv record opens with a quote");
        ++i;
        QString field;
        for (;;) {
            // Tested before each read, so an unclosed field ends here and not past the end of the
            // text.
            check(i < csv.size(), "csv field is closed");
            if (csv[i] == QLatin1Char('"')) {
                // A doubled quote stands for one quote and the field goes on; a single one closes
                // it. Thus "a""b" in quotes reads as a"b.
                if (i + 1 < csv.size() && csv[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            field += csv[i++];
        }
        check(i < csv.size() && csv[i] == QLatin1Char('\n'), "csv record ends with a line break");
        ++i;
        lines << field;
    }
    return lines;
}

QString html_unescape(QString html)
{
    html.replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and undoing it first
    // would turn that into "<".
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Malformed UTF-8 is decoded to replacement characters, so any input bytes give a text to
    // export.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (text.isEmpty())
        return 0; // the monitor's empty text is never exported

    const QStringList lines = split_lines(text);
    // The JSON and CSV checks below compare with these lines, so the splitting itself is first
    // held to the separate reading above.
    check(lines == reference_lines(text), "line splitting");
    check(!lines.isEmpty(), "at least one line");

    check(export_txt(text) == text, "txt");

    QJsonParseError error{};
    const QJsonDocument json =
        QJsonDocument::fromJson(export_json(text, "2025-03-07 09:05:02", "COM3", "115200").toUtf8(), &error);
    check(error.error == QJsonParseError::NoError && json.isObject(), "json parses");
    QStringList json_lines;
    for (const QJsonValue& value : json.object().value(QStringLiteral("lines")).toArray())
        json_lines << value.toString();
    check(json_lines == lines, "json lines");
    // An exact count: a member added to or taken from the JSON export fails here until the number
    // follows.
    check(json.object().keys().size() == 4, "json members");

    check(read_csv(export_csv(text)) == lines, "csv lines");

    const QString html = export_html(text);
    const QString head = QStringLiteral("<html><meta charset='utf-8'><body><pre>");
    const QString tail = QStringLiteral("</pre></body></html>");
    check(html.startsWith(head) && html.endsWith(tail), "html wrapper");
    const QString body = html.mid(head.size(), html.size() - head.size() - tail.size());
    // A raw "<" or quote is caught here. An unescaped ampersand shows in the next check instead:
    // the text "&lt;" left as it is would come back as "<".
    check(!body.contains(QLatin1Char('<')) && !body.contains(QLatin1Char('"')), "html escapes");
    check(html_unescape(body) == text, "html text");

#ifndef Q_OS_WIN
    check(encode_text_file(text) == text.toUtf8(), "text file encoding");
#endif
    return 0;
}
