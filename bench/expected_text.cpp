/*
 * Works out what the monitor and the record file must show for a number of sent bytes and compares
 * that with what they hold. The sent bytes are not stored: pattern_bytes makes them again for the
 * part needed, and expected_shown renders them. Two counting functions convert between bytes sent
 * and characters shown, which lets monitor_holds_newest start at the oldest text still in view.
 * comparable_monitor_text has to run on the monitor's text first, as log lines would shift the
 * characters after them.
 */
#include "bench/expected_text.h"

#include "serial/hex_text.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace kivo::bench {

namespace {

// Bytes of one pattern line (80 characters, CR, LF) and what it shows as.
qint64 line_bytes() {
    return pattern_bytes(Pattern::AsciiLines, 0, 200).indexOf('\n') + 1;
}

QString shown_ascii(const QByteArray& sent) {
    QByteArray text = sent;
    // The pairs have to go first: replacing single CRs before them would turn each CR LF into two
    // line breaks.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace(QByteArray(1, '\0'), QByteArray());
    return QString::fromUtf8(text);
}

// Where a comparison failed, on stderr, so that a LOSS row can be looked into:
// the first character that differs, counted from `base`, and both texts there.
void say_where_they_differ(const char* what, qint64 base, const QString& expected, const QString& got) {
    qsizetype at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    auto around = [at](const QString& text) {
        QString part = text.mid(std::max<qsizetype>(0, at - 40), 100);
        part.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
            .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        return part.toUtf8();
    };
    std::fprintf(
        stderr,
        "%s differs at character %lld (%lld expected, %lld there)\n  expected: ...%s\n  there:    ...%s\n",
        what, static_cast<long long>(base + at), static_cast<long long>(base + expected.size()),
        static_cast<long long>(base + got.size()), around(expected).constData(), around(got).constData());
}

} // namespace

qint64 expected_shown_chars(Pattern pattern, qint64 sent) {
    switch (pattern) {
    case Pattern::AsciiLines: {
        const qint64 line = line_bytes();
        // A whole line of 82 bytes shows as 81 characters, as CR and LF make one line break: 200
        // bytes are 2 lines and 36 bytes, so 162 + 36 = 198.
        return sent / line * (line - 1) + std::min(sent % line, line - 1);
    }
    case Pattern::AsciiNoBreaks:
        return sent;
    case Pattern::HexBursts:
    case Pattern::HexContinuous:
        return 3 * sent;
    }
    return sent;
}

QString expected_shown(Pattern pattern, qint64 offset, qint64 sent) {
    const QByteArray bytes = pattern_bytes(pattern, offset, std::max<qint64>(0, sent - offset));
    return pattern_is_hex(pattern) ? bytes_to_hex(bytes) + QLatin1Char(' ') : shown_ascii(bytes);
}

qint64 sent_offset_of_char(Pattern pattern, qint64 chars) {
    switch (pattern) {
    case Pattern::AsciiLines: {
        const qint64 line = line_bytes();
        // The way back: 198 characters are 2 lines of 81 and 36 more, so 164 + 36 = 200.
        return chars / (line - 1) * line + chars % (line - 1);
    }
    case Pattern::AsciiNoBreaks:
        return chars;
    case Pattern::HexBursts:
    case Pattern::HexContinuous:
        return chars / 3;
    }
    return chars;
}

QString comparable_monitor_text(Pattern pattern, const QString& shown) {
    // Local log lines (the one that says old lines were dropped, a send's,
    // a pause's) can stand in the middle of a received line: they go in
    // wherever the text ends.
    static const QRegularExpression log_line(
        QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] [^\\n]*\\n"));
    QString text = shown;
    text.remove(log_line);
    if (pattern_is_hex(pattern))
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool monitor_holds_newest(Pattern pattern, const QString& comparable, qint64 sent) {
    const qint64 total = expected_shown_chars(pattern, sent);
    // The number of characters that have already left the view at the top. With 100 hex bytes sent
    // and 90 characters in view it is 300 - 90 = 210, so the comparison starts at byte 70. A
    // negative number means the view holds more than was sent.
    const qint64 first = total - comparable.size();
    if (first < 0)
        return false;
    const qint64 offset = sent_offset_of_char(pattern, first);
    if (expected_shown_chars(pattern, offset) != first)
        return false; // the monitor would begin inside a character's rendering
    const QString expected = expected_shown(pattern, offset, sent);
    if (expected == comparable)
        return true;
    say_where_they_differ("the monitor", 0, expected, comparable);
    return false;
}

QString without_stamps(const QString& text) {
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d -> "),
                                          QRegularExpression::MultilineOption);
    QString plain = text;
    return plain.remove(stamp);
}

bool record_file_matches(Pattern pattern, const QString& path, qint64 sent, bool stamps) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Stamps add to the length, so the file cannot be read in steps worked out from the pattern
    // and is read whole.
    if (stamps) {
        QString got = without_stamps(QString::fromUtf8(file.readAll()));
        if (pattern_is_hex(pattern))
            got.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString expected = expected_shown(pattern, 0, sent);
        if (got == expected)
            return true;
        say_where_they_differ("the record file", 0, expected, got);
        return false;
    }
    // Chunks of whole lines (or bytes), each compared with what it must hold.
    const qint64 unit = pattern == Pattern::AsciiLines ? line_bytes() : 1;
    // Rounds 4 MiB down to whole lines, 51150 of them or 4194300 bytes, so that no CR LF pair is
    // split between two chunks; a split pair would be rendered as two line breaks.
    const qint64 chunk = unit * (4 * 1024 * 1024 / unit);
    for (qint64 offset = 0; offset < sent; offset += chunk) {
        const qint64 end = std::min(sent, offset + chunk);
        const QString expected = expected_shown(pattern, offset, end);
        const QByteArray read = file.read(expected.toUtf8().size());
        QString got = QString::fromUtf8(read);
        if (pattern_is_hex(pattern))
            got.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (got != expected) {
            say_where_they_differ("the record file", offset, expected, got);
            return false;
        }
    }
    // Bytes left after the last chunk mean that the file holds more than was sent.
    return file.atEnd();
}

} // namespace kivo::bench
