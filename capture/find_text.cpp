#include "capture/find_text.h"

#include "capture/monitor_document.h"
#include "capture/monitor_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace kivo {

namespace {

// Paragraphs joined by the folds of a long line, searched as one text; most
// often a single paragraph. Only as much of a long line as a search needs is
// read: from where matches may start to as far as they may reach.
struct Segment {
    QTextBlock next; // the paragraph after the last one read
    QString text;
    // Where each paragraph begins in text and in the document.
    QVarLengthArray<int, 4> starts;
    QVarLengthArray<int, 4> positions;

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
};

// Reads from the paragraph first on, through the folds that go on from it,
// until a paragraph that starts at or after until.
Segment read_segment(const QTextBlock& first, int until) {
    Segment segment;
    QTextBlock block = first;
    do {
        segment.starts.append(int(segment.text.size()));
        segment.positions.append(block.position());
        segment.text += block.text();
        block = block.next();
    } while (block.isValid() && starts_after_fold(block) && block.position() < until);
    segment.next = block;
    return segment;
}

// How far back counting or a backward search looks at a time.
constexpr int BACKWARD_WINDOW_CHARS = 64 * 1024;

} // namespace

void visit_matches(const QTextDocument& document, const FindQuery& query, int from, int to,
                   const std::function<bool(const TextMatch&)>& visit) {
    if (query.empty() || to <= from)
        return;
    const qsizetype length = query.text.size();
    // A match that starts before `to` ends within its length and the folds in it.
    const qint64 reach_chars = qint64(to) + length + length / MONITOR_FOLD_CHARS + 2;
    const int reach = int(std::min<qint64>(std::numeric_limits<int>::max(), reach_chars));
    QTextBlock block = document.findBlock(std::max(0, from));
    while (block.isValid() && block.position() < to) {
        const Segment segment = read_segment(block, reach);
        qsizetype at = from > block.position() ? segment.offset_at_or_after(from) : 0;
        while ((at = segment.text.indexOf(query.text, at, query.case_sensitivity)) >= 0) {
            const TextMatch match{segment.position_of(at), segment.position_of(at + length - 1) + 1};
            if (match.start >= to || !visit(match))
                return;
            ++at;
        }
        block = segment.next;
    }
}

namespace {

// The last match that starts in [from, to), looked for a window at a time from
// the end back.
std::optional<TextMatch> last_match_in(const QTextDocument& document, const FindQuery& query, int from,
                                       int to) {
    for (int end = to; end > from;) {
        const int start = std::max(from, end - BACKWARD_WINDOW_CHARS);
        std::optional<TextMatch> last;
        visit_matches(document, query, start, end, [&last](const TextMatch& match) {
            last = match;
            return true;
        });
        if (last)
            return last;
        end = start;
    }
    return std::nullopt;
}

} // namespace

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
