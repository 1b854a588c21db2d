#include "capture/find_count.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace kivo {

namespace {

// How far before the end counting starts again once it has reached it: a
// match that begins there may not be whole yet (its end is still to come,
// maybe behind a fold).
int unfinished_reach(const FindQuery& query) {
    return 2 * int(query.text.size()) + 2;
}

} // namespace

void FindCount::restart(int current) {
    _resume = 0;
    _last_start = -1;
    _total = 0;
    _current = current;
    _before_current = 0;
    _counted = false;
}

void FindCount::nothing_matches(const QTextDocument& document, const FindQuery& query) {
    restart();
    _resume = std::max(0, document.characterCount() - 1 - unfinished_reach(query));
    _counted = true;
}

bool FindCount::step(const QTextDocument& document, const FindQuery& query, int chars) {
    if (_counted)
        return true;
    const int end = document.characterCount() - 1;
    int to = int(std::min<qint64>(end, qint64(_resume) + std::max(chars, 1)));
    if (to >= end - unfinished_reach(query))
        to = end;
    visit_matches(document, query, _resume, to, [this](const TextMatch& match) {
        if (match.start > _last_start) {
            ++_total;
            if (_current >= 0 && match.start < _current)
                ++_before_current;
            _last_start = match.start;
        }
        return true;
    });
    if (to < end) {
        _resume = to;
        return false;
    }
    _resume = std::max({0, _last_start + 1, end - unfinished_reach(query)});
    _counted = true;
    return true;
}

void FindCount::moved_next(int start, bool wrapped) {
    // The match left stood before the new one, and nothing lay between them.
    _before_current = wrapped ? 0 : _before_current + (_current >= 0 && _was_counted(_current) ? 1 : 0);
    _current = start;
}

void FindCount::moved_previous(int start, bool wrapped) {
    // Counted matches before the new one: all but itself, or those before the old one less itself.
    const int itself = _was_counted(start) ? 1 : 0;
    _before_current = (wrapped ? _total : _before_current) - itself;
    _current = start;
}

int FindCount::place() const {
    if (_current < 0 || !(_counted || _was_counted(_current)))
        return 0;
    return _before_current + 1;
}

void FindCount::before_front_drop(const QTextDocument& document, const FindQuery& query, int cut) {
    _drop = Drop{};
    _drop.cut = cut;
    _drop.characters = document.characterCount();
    // Counting that has not reached the cut yet simply starts again.
    if (!_counted || _resume < cut) {
        _drop.recount = true;
        return;
    }
    visit_matches(document, query, 0, cut, [this](const TextMatch&) {
        ++_drop.matches;
        return true;
    });
}

void FindCount::after_front_drop(const QTextDocument& document, const FindQuery& query, int current) {
    if (_drop.recount) {
        restart(current);
        return;
    }
    const int shift = document.characterCount() - _drop.characters;
    const bool current_kept = _current >= _drop.cut;
    _total -= _drop.matches;
    _last_start = _last_start >= _drop.cut ? _last_start + shift : -1;
    _resume = std::max(0, _resume + shift);
    // The notice in front: its matches stand before everything kept.
    int notice_matches = 0;
    int notice_last = -1;
    visit_matches(document, query, 0, document.begin().length(), [&](const TextMatch& match) {
        ++notice_matches;
        notice_last = match.start;
        return true;
    });
    _total += notice_matches;
    if (_last_start < 0)
        _last_start = notice_last;
    _current = current;
    // Every dropped match stood before a kept current match, and the notice's
    // do now; a new current match is the first one there is.
    _before_current = current_kept ? _before_current - _drop.matches + notice_matches : 0;
}

} // namespace kivo
