/*
 * Splits received bytes by the read that brought them and puts that read's time before the lines
 * that began in it. ASCII text carries over whether the next character starts a line; HEX carries
 * the time of the line still held. Pieces must therefore come in the order received, and text
 * shown unstamped has to be reported too.
 */
#include "serial/receive_stamps.h"

#include "capture/log_line.h"

#include <algorithm>

namespace kivo {

void for_each_read_piece(QByteArrayView chunk, const QList<ReadTime>& times,
                         const std::function<void(QByteArrayView, std::optional<qint64>)>& piece) {
    if (times.isEmpty()) {
        piece(chunk, std::nullopt);
        return;
    }
    for (qsizetype i = 0; i < times.size(); ++i) {
        const qint64 from = std::clamp<qint64>(times.at(i).offset, 0, chunk.size());
        // A piece ends where the next begins: offsets 0 and 4 in 10 bytes give 4 and 6 bytes. The
        // lower bound keeps an offset that steps back from giving a negative length; such a piece
        // is empty and skipped.
        const qint64 to = i + 1 < times.size()
                              ? std::clamp<qint64>(times.at(i + 1).offset, from, chunk.size())
                              : chunk.size();
        if (to > from)
            piece(chunk.sliced(from, to - from), times.at(i).epoch_us);
    }
}

QString AsciiLineStamps::stamp(const QString& text, const LocalTimestamp& read, bool cut_held) {
    QString out;
    QString read_stamp; // made once a piece, when a line begins in it
    qsizetype at = 0;
    while (at < text.size()) {
        if (_line_start) {
            if (_line_read) {
                out += received_line_stamp(*_line_read);
                _line_read.reset();
            } else {
                if (read_stamp.isEmpty())
                    read_stamp = received_line_stamp(read);
                out += read_stamp;
            }
            _stamp_chars += RECEIVED_LINE_STAMP_CHARS;
            _line_start = false;
        }
        const qsizetype end = text.indexOf(u'\n', at);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        out += QStringView(text).sliced(at, next - at);
        _line_start = end >= 0;
        at = next;
    }
    // If a piece holds "ok\n" and the first byte of a two-byte character, the text ends at the LF,
    // but the next line has already begun. Its time is kept for the next call; an earlier one
    // stays when the character spans several pieces.
    if (_line_start && cut_held && !_line_read)
        _line_read = read;
    return out;
}

void AsciiLineStamps::follow(const QString& text) {
    if (text.isEmpty())
        return;
    _line_start = text.endsWith(u'\n');
    _line_read.reset();
}

void AsciiLineStamps::start_line() {
    _line_start = true;
    _line_read.reset();
}

QString HexLineStamps::_stamped(const QString& lines, const std::optional<LocalTimestamp>& first,
                                const LocalTimestamp& rest) {
    QString out;
    QString rest_stamp;
    for (qsizetype at = 0; at < lines.size();) {
        // Without a first time the opening line goes out bare, as it began while stamps were off;
        // later lines still get the rest stamp.
        if (at > 0 || first) {
            if (at == 0) {
                out += received_line_stamp(*first);
            } else {
                if (rest_stamp.isEmpty())
                    rest_stamp = received_line_stamp(rest);
                out += rest_stamp;
            }
            _stamp_chars += RECEIVED_LINE_STAMP_CHARS;
        }
        const qsizetype end = lines.indexOf(u'\n', at);
        const qsizetype next = end < 0 ? lines.size() : end + 1;
        out += QStringView(lines).sliced(at, next - at);
        at = next;
    }
    return out;
}

QString HexLineStamps::stamp_completed(const QString& lines, bool held_before, bool held_after,
                                       const LocalTimestamp& read) {
    QString out;
    if (!lines.isEmpty())
        out = _stamped(lines, held_before ? _held : std::optional<LocalTimestamp>(read), read);
    // Runs after the stamping above, which needs the old time. A held line that merely grew, with
    // nothing completed, keeps the time of its first byte.
    if (!held_after)
        _held.reset();
    else if (!held_before || !lines.isEmpty())
        _held = read; // the held line left began in this piece
    return out;
}

QString HexLineStamps::stamp_held(const QString& line) {
    // The blank time would only be used after an inner LF, which a single held line lacks.
    const QString out = line.isEmpty() ? line : _stamped(line, _held, LocalTimestamp{});
    _held.reset();
    return out;
}

} // namespace kivo
