#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>

namespace kivo {

// Things that must happen once the monitor has shown the received stream up
// to a given place: a send's log line stands after what the device said
// before the send, even while a backlog is still being shown in slices.
// Places count the bytes taken from the port since it opened.
class ReceivedMarks {
public:
    // Adds an action for the place `at`; places come in increasing order.
    void add(qint64 at, std::function<void()> action);
    // How many bytes may be taken from place `taken` on without passing the
    // next mark, at most `limit`.
    qint64 room_before_next(qint64 taken, qint64 limit) const;
    // Takes out the actions whose place has been reached, oldest first.
    std::deque<std::function<void()>> reached(qint64 taken);
    // Takes out every action, oldest first.
    std::deque<std::function<void()>> take_all();
    bool empty() const { return _marks.empty(); }

private:
    struct Mark {
        qint64 at;
        std::function<void()> action;
    };
    std::deque<Mark> _marks;
};

} // namespace kivo
