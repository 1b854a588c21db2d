/*
 * Keeps actions sorted by stream place, so that only the front needs checking, and hands due ones
 * back without running them.
 */
#include "serial/reader/received_marks.h"

#include <algorithm>

namespace kivo {

void ReceivedMarks::add(qint64 at, std::function<void()> action) {
    // Never before a mark that is already there: the order of the actions holds.
    if (!_marks.empty())
        at = std::max(at, _marks.back().at);
    _marks.push_back({at, std::move(action)});
}

qint64 ReceivedMarks::room_before_next(qint64 taken, qint64 limit) const {
    if (_marks.empty() || _marks.front().at <= taken)
        return limit;
    // With the next mark at 100 and 70 taken, a limit of 50 is cut to 30, so the take ends exactly
    // at the mark.
    return std::min(limit, _marks.front().at - taken);
}

std::deque<std::function<void()>> ReceivedMarks::reached(qint64 taken) {
    std::deque<std::function<void()>> due;
    while (!_marks.empty() && _marks.front().at <= taken) {
        due.push_back(std::move(_marks.front().action));
        _marks.pop_front();
    }
    return due;
}

std::deque<std::function<void()>> ReceivedMarks::take_all() {
    std::deque<std::function<void()>> due;
    for (Mark& mark : _marks)
        due.push_back(std::move(mark.action));
    _marks.clear();
    return due;
}

} // namespace kivo
