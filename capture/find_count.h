#pragma once

#include "capture/find_text.h"

class QTextDocument;

namespace kivo {

// Counts a query's matches in the monitor's document a step at a time, so
// that a full monitor is counted without holding the window up, and keeps
// the count, and the place of the current match among them, while text is
// appended at the end and old lines are dropped from the front. Matches are
// counted in document order; those that start at or before the last one
// counted are never counted again.
class FindCount {
public:
    // Counts afresh from the document's start; current is the start of the
    // current match, or -1.
    void restart(int current = -1);
    // The whole document was searched and nothing matched: the count is done.
    void nothing_matches(const QTextDocument& document, const FindQuery& query);
    // Counts on over up to `chars` more characters; true once the count has
    // reached the document's end.
    bool step(const QTextDocument& document, const FindQuery& query, int chars);
    // Text was appended at the end: the next steps count it.
    void appended() { _counted = false; }

    // The current match moved to the next one, or went on from the first.
    void moved_next(int start, bool wrapped);
    // The current match moved to the previous one, or went on from the last.
    void moved_previous(int start, bool wrapped);

    // Before everything before `cut` is dropped from the document: notes the
    // matches that go with it. The current match goes too when it starts there.
    void before_front_drop(const QTextDocument& document, const FindQuery& query, int cut);
    // After the drop, which put a notice line in front of what was kept:
    // the count without the dropped matches, with the notice's, and the
    // current match's new start (or -1 when it went).
    void after_front_drop(const QTextDocument& document, const FindQuery& query, int current);

    bool counted() const { return _counted; }
    int total() const { return _total; }
    // The 1-based place of the current match among all, once the count has
    // passed it; 0 before that, or without a current match.
    int place() const;
    int current() const { return _current; }

private:
    bool _was_counted(int start) const { return start <= _last_start; }

    int _resume = 0;      // counting goes on from here
    int _last_start = -1; // the start of the last match counted
    int _total = 0;
    int _current = -1;
    int _before_current = 0; // matches counted that start before the current one
    bool _counted = false;

    struct Drop {
        bool recount = false;
        int cut = 0;
        int matches = 0;
        int characters = 0; // the document's characters before it
    };
    Drop _drop;
};

} // namespace kivo
