#include "capture/find_text.h"

#include "capture/monitor_document.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QVarLengthArray>

#include <algorithm>

namespace kivo {

namespace {

// A run of paragraphs joined by folds, searched as one text: a long line as it
// was received (most often a single paragraph).
struct Segment {
    QTextBlock first;
    QTextBlock next; // the paragraph after the run
    QString text;
    // Where each paragraph begins in text and in the document; most runs are one paragraph.
    QVarLengthArray<int, 4> starts;
    QVarLengthArray<int, 4> positions;
    int end_position = 0; // the document position of the last paragraph's end

    // The paragraph that holds text offset (or document position) at.
    qsizetype paragraph_of_offset(qsizetype offset) const {
        return std::upper_bound(starts.cbegin(), starts.cend(), offset) - starts.cbegin() - 1;
    }
    qsizetype paragraph_of_position(int position) const {
        return std::max<qsizetype>(0, std::upper_bound(positions.cbegin(), positions.cend(), position) -
                                          positions.cbegin() - 1);
    }
    int position_of(qsizetype offset) const {
        const qsizetype k = paragraph_of_offset(offset);
        return positions.at(k) + int(offset - starts.at(k));
    }
    // The first offset whose position is at or after position.
    qsizetype offset_at_or_after(int position) const {
        const qsizetype k = paragraph_of_position(position);
        const qsizetype paragraph_end = k + 1 < starts.size() ? starts.at(k + 1) : text.size();
        return std::clamp<qsizetype>(starts.at(k) + (position - positions.at(k)), 0, paragraph_end);
    }
    // The last offset whose position is before position, or -1.
    qsizetype offset_before(int position) const { return offset_at_or_after(position) - 1; }
};

QTextBlock run_start(QTextBlock block) {
    while (block.isValid() && starts_after_fold(block))
        block = block.previous();
    return block;
}

Segment read_segment(const QTextBlock& first) {
    Segment segment;
    segment.first = first;
    QTextBlock block = first;
    do {
        segment.starts.append(int(segment.text.size()));
        segment.positions.append(block.position());
        segment.text += block.text();
        segment.end_position = block.position() + block.length() - 1;
        block = block.next();
    } while (block.isValid() && starts_after_fold(block));
    segment.next = block;
    return segment;
}

TextMatch match_at(const Segment& segment, qsizetype offset, qsizetype length) {
    return {segment.position_of(offset), segment.position_of(offset + length - 1) + 1};
}

// The last match that starts in [from, to).
std::optional<TextMatch> last_match_in(const QTextDocument& document, const FindQuery& query, int from,
                                       int to) {
    if (to <= from)
        return std::nullopt;
    QTextBlock block = run_start(document.findBlock(to - 1));
    while (block.isValid()) {
        const Segment segment = read_segment(block);
        const qsizetype last = segment.offset_before(to);
        const qsizetype at =
            last < 0 ? -1 : segment.text.lastIndexOf(query.text, last, query.case_sensitivity);
        if (at >= 0) {
            const TextMatch match = match_at(segment, at, query.text.size());
            return match.start >= from ? std::optional(match) : std::nullopt;
        }
        if (block.position() <= from)
            break;
        block = run_start(block.previous());
    }
    return std::nullopt;
}

} // namespace

void visit_matches(const QTextDocument& document, const FindQuery& query, int from, int to,
                   const std::function<bool(const TextMatch&)>& visit) {
    if (query.empty() || to <= from)
        return;
    QTextBlock block = run_start(document.findBlock(std::max(0, from)));
    while (block.isValid() && block.position() < to) {
        const Segment segment = read_segment(block);
        qsizetype at = from > block.position() ? segment.offset_at_or_after(from) : 0;
        while ((at = segment.text.indexOf(query.text, at, query.case_sensitivity)) >= 0) {
            const TextMatch match = match_at(segment, at, query.text.size());
            if (match.start >= to || !visit(match))
                return;
            ++at;
        }
        block = segment.next;
    }
}

std::optional<TextMatch> next_match(const QTextDocument& document, const FindQuery& query, int from) {
    std::optional<TextMatch> found;
    const auto first = [&found](const TextMatch& match) {
        found = match;
        return false;
    };
    const int end = document.characterCount() - 1;
    visit_matches(document, query, from, end, first);
    if (!found)
        visit_matches(document, query, 0, std::min(from, end), first);
    return found;
}

std::optional<TextMatch> previous_match(const QTextDocument& document, const FindQuery& query, int before) {
    if (query.empty())
        return std::nullopt;
    const int end = document.characterCount() - 1;
    if (std::optional<TextMatch> found = last_match_in(document, query, 0, std::min(before, end)))
        return found;
    return last_match_in(document, query, std::max(0, before), end);
}

bool still_matches(const QTextDocument& document, const FindQuery& query, const TextMatch& match) {
    return !query.empty() && match.end > match.start &&
           monitor_plain_text(document, match.start, match.end).compare(query.text, query.case_sensitivity) ==
               0;
}

QString find_count_text(bool counted, int total, int place) {
    if (!counted)
        return place > 0 ? QStringLiteral("%1 of \u2026").arg(place) : QStringLiteral("Counting\u2026");
    if (total == 0)
        return QStringLiteral("No matches");
    if (place > 0)
        return QStringLiteral("%1 of %2").arg(place).arg(total);
    return total == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(total);
}

} // namespace kivo
