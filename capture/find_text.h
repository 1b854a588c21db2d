#pragma once

#include <QString>

#include <functional>
#include <optional>

class QTextDocument;

namespace kivo {

// What the find bar looks for: its text, with or without regard to case.
struct FindQuery {
    QString text;
    Qt::CaseSensitivity case_sensitivity = Qt::CaseInsensitive;

    bool empty() const { return text.isEmpty(); }
    bool operator==(const FindQuery&) const = default;
};

// A match in the monitor's document, the positions [start, end). A match may
// run on over the fold of a long line, which reads back as nothing; its end
// then lies one position further per fold.
struct TextMatch {
    int start = 0;
    int end = 0;

    bool operator==(const TextMatch&) const = default;
};

// Finding works on the monitor's text as the user reads it: every place
// where the query's text stands, also where two such places overlap, never
// across a line break but across the folds of a long line.

// Calls visit for every match that starts in [from, to), in document order,
// until it returns false.
void visit_matches(const QTextDocument& document, const FindQuery& query, int from, int to,
                   const std::function<bool(const TextMatch&)>& visit);

// The first match that starts at or after from, going on from the
// document's start when there is none after; none when nothing matches.
std::optional<TextMatch> next_match(const QTextDocument& document, const FindQuery& query, int from);

// The last match that starts before `before`, going on from the document's
// end when there is none before; none when nothing matches.
std::optional<TextMatch> previous_match(const QTextDocument& document, const FindQuery& query, int before);

// Whether the text at match (folds read as nothing) is still the query's.
bool still_matches(const QTextDocument& document, const FindQuery& query, const TextMatch& match);

// The find bar's count: "3 of 41" for the current match, "41 matches"
// without one, "No matches", and while the count is not done yet
// "3 of …" or "Counting…". place is 1-based, 0 when not known.
QString find_count_text(bool counted, int total, int place);

} // namespace kivo
