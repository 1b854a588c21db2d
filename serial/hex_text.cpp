/*
 * Writes bytes as spaced hex text and reads loosely typed hex back into bytes. For reading,
 * parse_hex_loose turns commas and underscores into spaces, cuts the text at white space and hands
 * each token to parse_token, which appends to the shared result; a bad token discards the bytes
 * gathered before it. For writing, append_hex sizes the text once and fills it in place.
 */
#include "serial/hex_text.h"

#include <QStringList>

namespace kivo {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int hex_value(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// True for an empty view as well, so the prefixed form checks for missing digits itself.
bool all_hex_digits(QStringView s) {
    for (QChar c : s) {
        if (hex_value(c) < 0)
            return false;
    }
    return true;
}

// The bytes of one token, or false if the token is not a valid form.
bool parse_token(QStringView token, QByteArray& out) {
    if (token.startsWith(u"0x") || token.startsWith(u"0X")) {
        QStringView digits = token.sliced(2);
        if (digits.isEmpty() || !all_hex_digits(digits))
            return false;
        // Leading zeros go before the length check, so 0x0041 is the single byte 0x41 while 0x141
        // is refused. One digit always stays, so 0x00 gives a zero byte.
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.sliced(1);
        if (digits.size() > 2)
            return false;
        int value = 0;
        for (QChar c : digits)
            value = value * 16 + hex_value(c);
        out.append(char(value));
        return true;
    }
    if (!all_hex_digits(token))
        return false;
    if (token.size() <= 2) {
        int value = 0;
        for (QChar c : token)
            value = value * 16 + hex_value(c);
        out.append(char(value));
        return true;
    }
    // An odd run does not split into pairs: 414 fails, while 4142 gives 0x41 and 0x42. Without the
    // prefix leading zeros count, so 0041 gives two bytes.
    if (token.size() < 4 || token.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < token.size(); i += 2)
        out.append(char(hex_value(token[i]) * 16 + hex_value(token[i + 1])));
    return true;
}

} // namespace

void append_hex(QString& text, QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    const qsizetype start = text.size();
    // Two digits per byte and a space before all but the first: 3 bytes take 8 characters. With no
    // bytes this would cut off a character, hence the early return.
    text.resize(start + bytes.size() * 3 - 1);
    QChar* out = text.data() + start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i > 0)
            *out++ = u' ';
        *out++ = QLatin1Char(HEX_DIGITS[b >> 4]);
        *out++ = QLatin1Char(HEX_DIGITS[b & 0x0F]);
    }
}

QString bytes_to_hex(QByteArrayView bytes) {
    QString text;
    append_hex(text, bytes);
    return text;
}

HexParseResult parse_hex_loose(const QString& s) {
    QString text = s.trimmed();
    text.replace(u',', u' ');
    text.replace(u'_', u' ');

    HexParseResult result;
    QStringView rest(text);
    while (!rest.isEmpty()) {
        qsizetype start = 0;
        while (start < rest.size() && rest[start].isSpace())
            ++start;
        qsizetype end = start;
        while (end < rest.size() && !rest[end].isSpace())
            ++end;
        const QStringView token = rest.sliced(start, end - start);
        rest = rest.sliced(end);
        // A trailing comma became a space after the trim, so "41," ends here with an empty token
        // and no error.
        if (token.isEmpty())
            break;
        if (!parse_token(token, result.bytes)) {
            result.bytes.clear();
            result.error = QStringLiteral("HEX format error: %1").arg(token);
            return result;
        }
    }
    return result;
}

} // namespace kivo
