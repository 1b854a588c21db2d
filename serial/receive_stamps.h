#pragma once

#include "app/clocks.h"
#include "serial/read_time.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kivo {

// Calls piece(bytes, read_at_us) for each run of chunk that one read of the
// line brought, as times tell (see ReadTime), oldest first; with no times,
// once for the whole chunk with no time.
void for_each_read_piece(QByteArrayView chunk, const QList<ReadTime>& times,
                         const std::function<void(QByteArrayView, std::optional<qint64>)>& piece);

// The time stamps of received text in ASCII mode: every received line begins
// with the time its first byte was read (received_line_stamp). It follows the
// decoded text from one read to the next, so that a line that came in several
// reads carries one stamp, the first read's.
class AsciiLineStamps {
public:
    // The text decoded from one piece read at `read`, with a stamp before every
    // line that begins in it. cut_held says whether the decoder holds the start
    // of a character the piece cut off: a line that begins with it began here.
    QString stamp(const QString& text, const LocalTimestamp& read, bool cut_held);
    // Follows text shown without stamps, so that stamps turned on begin with
    // the next line rather than in the middle of one.
    void follow(const QString& text);
    // The received text goes on at the start of a line: a new connection, or
    // HEX lines shown meanwhile.
    void start_line();
    // Characters of stamps written so far.
    qint64 stamp_chars() const { return _stamp_chars; }

private:
    bool _line_start = true;
    // A line whose first byte (a cut character) came with an earlier piece.
    std::optional<LocalTimestamp> _line_read;
    qint64 _stamp_chars = 0;
};

// The time stamps of HEX mode: each held line (one packet between pauses)
// begins with the time its first byte was read.
class HexLineStamps {
public:
    // Stamps the lines (each ending in LF) that holding one piece read at
    // `read` completed. held_before and held_after say whether a held line
    // stood before the piece and stands after it: the first completed line is
    // that earlier held line when there was one, the rest began in this piece.
    QString stamp_completed(const QString& lines, bool held_before, bool held_after,
                            const LocalTimestamp& read);
    // Stamps the held line taken out whole (after an idle gap, before a send,
    // at a mode switch).
    QString stamp_held(const QString& line);
    // The held line began while stamps were off: it goes out without one.
    void forget_held() { _held.reset(); }
    qint64 stamp_chars() const { return _stamp_chars; }

private:
    QString _stamped(const QString& lines, const std::optional<LocalTimestamp>& first,
                     const LocalTimestamp& rest);

    std::optional<LocalTimestamp> _held;
    qint64 _stamp_chars = 0;
};

} // namespace kivo
