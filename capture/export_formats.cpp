/*
 * Turns captured text into the content of an export file in two stages. export_text picks a format
 * by its lower-cased kind and builds a string with LF breaks of its own, and encode_text_file then
 * makes the bytes to write. CSV and JSON go through split_lines and so lose the original line
 * ends, while TXT and HTML keep the text whole. The functions share no state and can be called in
 * any order.
 */
#include "capture/export_formats.h"

namespace kivo {

namespace {
bool is_line_end(QChar c) {
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x001C:
    case 0x001D:
    case 0x001E:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}
} // namespace

QStringList split_lines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (!is_line_end(c)) {
            ++i;
            continue;
        }
        // Blank lines are kept: "a", LF, LF, "b" gives "a", an empty line and "b".
        lines.append(text.mid(start, i - start));
        ++i;
        // The LF of a CR LF pair is skipped here, or it would end a second, empty line.
        if (c == QLatin1Char('\r') && i < size && text.at(i) == QLatin1Char('\n'))
            ++i;
        start = i;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QString export_txt(const QString& text) {
    return text;
}

QString export_csv(const QString& text) {
    QString out;
    // Each line becomes a row with a single quoted field, so commas in it do not split it. The
    // copy is changed, not the list: say "hi" is written as "say ""hi""".
    for (QString line : split_lines(text)) {
        line.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"') + line + QStringLiteral("\"\n");
    }
    return out;
}

QString json_quote(const QString& value) {
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString export_json(const QString& text, const QString& exported_at, const QString& port,
                    const QString& baud) {
    QString out = QStringLiteral("{\n");
    out += QStringLiteral("  \"exported_at\": ") + json_quote(exported_at) + QStringLiteral(",\n");
    out += QStringLiteral("  \"port\": ") + json_quote(port) + QStringLiteral(",\n");
    out += QStringLiteral("  \"baud\": ") + json_quote(baud) + QStringLiteral(",\n");
    out += QStringLiteral("  \"lines\": [\n");
    const QStringList lines = split_lines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += QStringLiteral("    ") + json_quote(lines.at(i));
        // No comma may follow the last element in JSON. With no lines at all the loop is skipped
        // and the array stays empty.
        out += i + 1 < lines.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    out += QStringLiteral("  ]\n}");
    return out;
}

QString html_escape(const QString& value) {
    QString out = value;
    // Replaced later, this would also escape the ampersands that the other replacements bring in.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#x27;"));
    return out;
}

QString export_html(const QString& text) {
    return QStringLiteral("<html><meta charset='utf-8'><body><pre>") + html_escape(text) +
           QStringLiteral("</pre></body></html>");
}

QString export_text(const QString& kind, const QString& text, const QString& exported_at, const QString& port,
                    const QString& baud) {
    const QString ext = kind.toLower();
    if (ext == QLatin1String("csv"))
        return export_csv(text);
    if (ext == QLatin1String("json"))
        return export_json(text, exported_at, port, baud);
    if (ext == QLatin1String("html"))
        return export_html(text);
    return export_txt(text);
}

QByteArray encode_text_file(const QString& text) {
    QByteArray bytes = text.toUtf8();
#ifdef Q_OS_WIN
    // Working on bytes is sound here, since in UTF-8 the byte 0x0A stands only for LF and never
    // occurs inside a longer sequence.
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

} // namespace kivo
