#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivo {

// Cuts text into lines at LF, CR, CR LF (one line end), VT, FF, FS, GS, RS,
// NEL, U+2028 and U+2029. A line end at the very end starts no further line;
// a text without line ends is one line; "" gives no lines.
QStringList split_lines(const QString& text);

// The four export formats, as text with LF line breaks.
QString export_txt(const QString& text);
QString export_csv(const QString& text);
QString export_json(const QString& text, const QString& exported_at, const QString& port,
                    const QString& baud);
QString export_html(const QString& text);

// The text of one format by its kind ("txt", "csv", "json", "html", any case);
// every other kind is TXT. The JSON members are used only for "json".
QString export_text(const QString& kind, const QString& text, const QString& exported_at = QString(),
                    const QString& port = QString(), const QString& baud = QString());

// A JSON string literal with the escapes of RFC 8259, lower-case hex digits.
QString json_quote(const QString& value);
// & < > " ' as character references, the ampersand first.
QString html_escape(const QString& value);

// The bytes of a text file: UTF-8 without byte-order mark, each LF written as
// the platform's native line ending, nothing else changed.
QByteArray encode_text_file(const QString& text);

} // namespace kivo
