#pragma once

#include "capture/find_count.h"
#include "capture/find_text.h"

#include <QObject>
#include <QPointer>
#include <QTextCursor>

#include <optional>

class QWidget;

namespace kivo {

class FindBar;
class MonitorEdit;

// Find in the monitor: ties the find bar to the monitor. It looks for the
// bar's text from the view on, selects the current match and scrolls it into
// view, lights up the matches in the rows in view, and counts all matches in
// steps. It keeps all of that right while text is appended and old lines are
// dropped; while a match is current the window's appends leave the view
// where it is (holds_view).
class MonitorFind : public QObject {
    Q_OBJECT
public:
    MonitorFind(MonitorEdit* monitor, FindBar* bar);

    bool is_open() const;
    // Whether appends must leave the view alone: the bar is open with a current match.
    bool holds_view() const { return is_open() && _match.hasSelection(); }
    // The current match, if any.
    std::optional<TextMatch> current() const;
    const FindCount& count() const { return _count; }

    // Opens the bar (or goes back to it) with its text selected, and finds
    // that text again from the view on.
    void open();
    // Closes the bar, gives the keyboard focus back to where it was and
    // forgets the matches; the window then hands the view back to Auto-Scroll.
    void close();
    void next();
    void previous();

    // Around a drop of the monitor's oldest lines (everything before cut):
    // keeps the count, and finds a new current match when it went with them.
    void before_front_drop(int cut);
    void after_front_drop();

signals:
    // The bar was closed.
    void closed();
    // The count has reached the end of the monitor.
    void counted();

private:
    void _query_changed();
    // To the next match (forward) or the previous one, round the ends.
    void _go_on(bool forward);
    void _contents_changed(int from, int removed, int added);
    // Counts on for a slice of time, and comes back in a new event-loop pass
    // while there is more.
    void _count_on();
    void _select(const TextMatch& match);
    void _forget_match();
    void _schedule_highlights();
    void _highlight_visible();
    void _show_count();
    // The document position at the start of the first row in view.
    int _view_position() const;

    MonitorEdit* _monitor;
    FindBar* _bar;
    FindQuery _query;
    // The current match, which the document keeps in place as it changes.
    QTextCursor _match;
    FindCount _count;
    // The document's end as last seen, to tell appends from other changes.
    int _known_end = 0;
    // The matches lit up now, as positions when they were lit.
    QList<TextMatch> _highlighted;
    bool _count_pending = false;
    bool _highlight_pending = false;
    bool _in_drop = false;
    // The current match starts in the lines being dropped.
    bool _current_went = false;
    QPointer<QWidget> _focus_before;
};

} // namespace kivo
