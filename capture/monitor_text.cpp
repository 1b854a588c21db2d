#include "capture/monitor_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kivo {

namespace {

// Length of the line break that starts at i, or 0: the breaks a plain text
// edit makes a new paragraph of, CR LF counting as one, plus the line separator.
qsizetype break_length(QStringView text, qsizetype i) {
    switch (text.at(i).unicode()) {
    case u'\r':
        return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    case u'\n':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case 0xFDD0: // the toolkit's frame marks, which it also reads as breaks
    case 0xFDD1:
        return 1;
    default:
        return 0;
    }
}

// Position and length of the first line break at or after from, or {-1, 0}.
std::pair<qsizetype, qsizetype> first_break(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (const qsizetype length = break_length(text, i))
            return {i, length};
    return {-1, 0};
}

// Position and length of the last line break, or {-1, 0}.
std::pair<qsizetype, qsizetype> last_break(const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (break_length(text, i) == 0)
            continue;
        if (text.at(i) == u'\n' && i > 0 && text.at(i - 1) == u'\r')
            return {i - 1, 2};
        return {i, 1};
    }
    return {-1, 0};
}

// text with every line break made a line separator.
QString with_line_separators(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (qsizetype i = 0; i < text.size();) {
        if (const qsizetype length = break_length(text, i)) {
            *to++ = QChar(QChar::LineSeparator);
            i += length;
        } else {
            *to++ = text.at(i++);
        }
    }
    out.truncate(to - out.constData());
    return out;
}

// The last place at or before cut, and after start, where the line may be
// folded: a grapheme boundary, or else at least not inside a surrogate pair.
qsizetype fold_point(const QString& line, QTextBoundaryFinder& graphemes, qsizetype start, qsizetype cut) {
    if (cut <= start)
        return start;
    graphemes.setPosition(cut);
    const qsizetype boundary = graphemes.isAtBoundary() ? cut : graphemes.toPreviousBoundary();
    if (boundary > start)
        return boundary;
    if (line.at(cut).isLowSurrogate() && line.at(cut - 1).isHighSurrogate() && cut - 1 > start)
        return cut - 1;
    return cut;
}

// Cuts line into pieces of at most MONITOR_FOLD_CHARS, the first of which
// continues an open line that already holds prefix characters.
QStringList fold_line(const QString& line, qsizetype prefix) {
    if (prefix + line.size() <= MONITOR_FOLD_CHARS)
        return {line};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    QStringList pieces;
    qsizetype start = 0;
    qsizetype room = std::max<qsizetype>(0, MONITOR_FOLD_CHARS - prefix);
    while (line.size() - start > room) {
        const qsizetype cut = fold_point(line, graphemes, start, start + room);
        pieces << line.mid(start, cut - start);
        start = cut;
        room = MONITOR_FOLD_CHARS;
    }
    pieces << line.mid(start);
    return pieces;
}

// Adds the pieces of a folded line: all but the last end in a fold; the last
// is left open in the run being built.
void add_folded(QList<MonitorRun>& runs, QString& open_run, const QStringList& pieces) {
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        runs.append({open_run + pieces.at(i), RunEnd::Fold});
        open_run.clear();
    }
    open_run += pieces.constLast();
}

} // namespace

QList<MonitorRun> plan_monitor_insert(const QString& text, qsizetype open_line_chars) {
    if (text.isEmpty())
        return {};
    QList<MonitorRun> runs;
    QString open_run;
    const auto [first, first_length] = first_break(text, 0);
    if (first < 0) {
        add_folded(runs, open_run, fold_line(text, open_line_chars));
    } else {
        // This line ends here, so it is laid out once more and never again:
        // it needs no fold, however long it is.
        open_run = text.left(first);
        const auto [last, last_length] = last_break(text);
        const qsizetype inner_start = first + first_length;
        if (last > first)
            open_run += QChar(QChar::LineSeparator) +
                        with_line_separators(QStringView(text).mid(inner_start, last - inner_start));
        runs.append({open_run, RunEnd::LineBreak});
        open_run.clear();
        add_folded(runs, open_run, fold_line(text.mid(last + last_length), 0));
    }
    if (!open_run.isEmpty())
        runs.append({open_run, RunEnd::None});
    return runs;
}

bool renders_without_shaping(const QString& text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool plain = (c >= 0x20 && c <= 0x7E) || c == u'\t' || c == u'\n' || c == u'\r' ||
                           c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
                           (c >= 0xA0 && c <= 0xFF && c != 0xAD) || (c >= 0xAC00 && c <= 0xD7A3);
        if (!plain)
            return false;
    }
    return true;
}

qsizetype count_line_breaks(const QString& text) {
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = break_length(text, i);
        breaks += length > 0;
        i += std::max<qsizetype>(length, 1);
    }
    return breaks;
}

QStringList split_after_lines(const QString& text, qsizetype max_lines) {
    QStringList parts;
    qsizetype start = 0;
    qsizetype lines = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = break_length(text, i);
        i += std::max<qsizetype>(length, 1);
        if (length > 0 && ++lines == max_lines && i < text.size()) {
            parts << text.mid(start, i - start);
            start = i;
            lines = 0;
        }
    }
    parts << text.mid(start);
    return parts;
}

} // namespace kivo
