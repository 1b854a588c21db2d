#include "capture/monitor_find.h"

#include "capture/find_bar.h"
#include "capture/monitor_document.h"
#include "capture/monitor_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace kivo {

namespace {

// Counting goes in steps of this many characters, for at most this long in
// one event-loop pass: a full monitor (8 Mi characters) is counted in a few
// passes, and the window answers between them.
constexpr int COUNT_STEP_CHARS = 64 * 1024;
constexpr qint64 COUNT_SLICE_MS = 8;
// At most this many matches in view are lit up: more than a screen of them
// holds, even of one character in long HEX lines, while the rows in view are drawn.
constexpr int MAX_HIGHLIGHTS = 4000;
// The matches in view, in a light yellow under the text; the current match
// is the monitor's selection.
const QColor HIGHLIGHT_COLOUR(0xff, 0xe5, 0x8a);

} // namespace

MonitorFind::MonitorFind(MonitorEdit* monitor, FindBar* bar)
    : QObject(monitor), _monitor(monitor), _bar(bar) {
    connect(bar, &FindBar::query_changed, this, &MonitorFind::_query_changed);
    connect(bar, &FindBar::next_requested, this, &MonitorFind::next);
    connect(bar, &FindBar::previous_requested, this, &MonitorFind::previous);
    connect(bar, &FindBar::close_requested, this, &MonitorFind::close);
    connect(monitor->document(), &QTextDocument::contentsChange, this, &MonitorFind::_contents_changed);
    QScrollBar* vertical = monitor->verticalScrollBar();
    connect(vertical, &QScrollBar::valueChanged, this, &MonitorFind::_schedule_highlights);
    connect(vertical, &QScrollBar::rangeChanged, this, &MonitorFind::_schedule_highlights);
}

bool MonitorFind::is_open() const {
    return !_bar->isHidden();
}

std::optional<TextMatch> MonitorFind::current() const {
    if (!_match.hasSelection())
        return std::nullopt;
    return TextMatch{_match.selectionStart(), _match.selectionEnd()};
}

void MonitorFind::open() {
    const bool was_open = is_open();
    if (!was_open) {
        QWidget* focus = QApplication::focusWidget();
        _focus_before = focus && !_bar->isAncestorOf(focus) ? focus : nullptr;
        _known_end = _monitor->document()->characterCount() - 1;
        _bar->show();
    }
    // The focus first, and then the selection: given the focus by a shortcut, the field would
    // select its text itself before assistive tools hear of the focus, and Orca, which follows
    // the caret, then takes the field for one it has announced already and says nothing.
    _bar->field->setFocus(Qt::OtherFocusReason);
    _bar->field->selectAll();
    // Text kept from the last time is looked for again, from the view on.
    if (!was_open)
        _query_changed();
}

void MonitorFind::close() {
    if (!is_open())
        return;
    _bar->hide();
    // The selection stays in the monitor; the window decides about the view.
    _match = QTextCursor();
    _highlighted.clear();
    _monitor->set_highlights({});
    QWidget* back = _focus_before && _focus_before->isVisible() && _focus_before->isEnabled()
                        ? _focus_before.data()
                        : static_cast<QWidget*>(_monitor);
    back->setFocus(Qt::OtherFocusReason);
    emit closed();
}

void MonitorFind::_query_changed() {
    _query = {_bar->field->text(), _bar->case_chk->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive};
    if (!is_open())
        return;
    const QTextDocument& document = *_monitor->document();
    if (_query.empty()) {
        _forget_match();
        _count.restart();
        _show_count();
        _schedule_highlights();
        return;
    }
    // Typing on keeps to the match it has while that still matches.
    const int from = _match.hasSelection() ? _match.selectionStart() : _view_position();
    if (const std::optional<TextMatch> found = next_match(document, _query, from)) {
        _count.restart(found->start);
        _select(*found);
    } else {
        _forget_match();
        _count.nothing_matches(document, _query);
    }
    _count_on();
    _schedule_highlights();
}

void MonitorFind::next() {
    _go_on(true);
}

void MonitorFind::previous() {
    _go_on(false);
}

void MonitorFind::_go_on(bool forward) {
    if (!is_open() || _query.empty())
        return;
    const QTextDocument& document = *_monitor->document();
    const std::optional<TextMatch> old = current();
    // Without a current match, from the view on.
    const int from = old ? old->start : _view_position();
    const std::optional<TextMatch> found = forward ? next_match(document, _query, old ? from + 1 : from)
                                                   : previous_match(document, _query, from);
    if (!found)
        return _forget_match();
    if (!old)
        _count.restart(found->start);
    else if (forward)
        _count.moved_next(found->start, found->start <= old->start);
    else
        _count.moved_previous(found->start, found->start >= old->start);
    _select(*found);
    _count_on();
    _schedule_highlights();
}

void MonitorFind::before_front_drop(int cut) {
    if (!is_open() || _query.empty())
        return;
    _in_drop = true;
    _count.before_front_drop(*_monitor->document(), _query, cut);
    _current_went = _match.hasSelection() && _match.selectionStart() < cut;
}

void MonitorFind::after_front_drop() {
    if (!_in_drop)
        return;
    _in_drop = false;
    const QTextDocument& document = *_monitor->document();
    _known_end = document.characterCount() - 1;
    int current = _match.hasSelection() ? _match.selectionStart() : -1;
    // The current match went with the oldest lines: the first one left takes its place.
    if (_current_went) {
        _match = QTextCursor();
        current = -1;
        if (const std::optional<TextMatch> first = next_match(document, _query, 0)) {
            current = first->start;
            _select(*first);
        }
    }
    _count.after_front_drop(document, _query, current);
    _count_on();
    _schedule_highlights();
}

void MonitorFind::_contents_changed(int from, int removed, int added) {
    Q_UNUSED(added);
    const bool appended = removed == 0 && from >= _known_end;
    _known_end = _monitor->document()->characterCount() - 1;
    if (!is_open() || _in_drop || _query.empty())
        return;
    if (appended) {
        // The count goes on over the new text at once, so that it is never behind.
        _count.appended();
    } else {
        // An edit, an undo, a clear: the current match stays where its text still stands.
        if (const std::optional<TextMatch> match = current();
            match && !still_matches(*_monitor->document(), _query, *match))
            _forget_match();
        _count.restart(_match.hasSelection() ? _match.selectionStart() : -1);
    }
    if (!_count_pending)
        _count_on();
    _schedule_highlights();
}

void MonitorFind::_count_on() {
    _count_pending = false;
    if (!is_open() || _query.empty())
        return;
    QElapsedTimer slice;
    slice.start();
    const QTextDocument& document = *_monitor->document();
    while (!_count.step(document, _query, COUNT_STEP_CHARS)) {
        if (slice.elapsed() >= COUNT_SLICE_MS) {
            _count_pending = true;
            QTimer::singleShot(0, this, &MonitorFind::_count_on);
            break;
        }
    }
    _show_count();
    if (_count.counted())
        emit counted();
}

void MonitorFind::_show_count() {
    _bar->count_label->setText(
        _query.empty() ? QString() : find_count_text(_count.counted(), _count.total(), _count.place()));
}

void MonitorFind::_select(const TextMatch& match) {
    QTextDocument* document = _monitor->document();
    _match = QTextCursor(document);
    _match.setPosition(match.start);
    _match.setPosition(match.end, QTextCursor::KeepAnchor);

    QScrollBar* vertical = _monitor->verticalScrollBar();
    const double line_height = _monitor->line_height();
    const double top = document->documentMargin() + monitor_line_of(*document, match.start) * line_height;
    const int view_height = _monitor->viewport()->height();
    const bool in_view = top >= vertical->value() && top + line_height <= vertical->value() + view_height;
    _monitor->setTextCursor(_match);
    // A match that was out of view comes to the middle of it, with its surroundings.
    if (!in_view)
        vertical->setValue(int(std::lround(top + line_height / 2 - view_height / 2.0)));

    // Across, its start shows, with some of the line before it (HEX lines are long).
    QTextCursor at_start(document);
    at_start.setPosition(match.start);
    const QRect start = _monitor->cursorRect(at_start);
    const QRect end = _monitor->cursorRect(_match);
    const int view_width = _monitor->viewport()->width();
    if (start.left() < 0 || end.right() > view_width) {
        QScrollBar* horizontal = _monitor->horizontalScrollBar();
        horizontal->setValue(horizontal->value() + start.left() - view_width / 4);
    }
}

void MonitorFind::_forget_match() {
    if (!_match.hasSelection())
        return;
    _match = QTextCursor();
    // The monitor's selection goes too, the view staying where it is.
    QTextCursor cursor = _monitor->textCursor();
    if (!cursor.hasSelection())
        return;
    QScrollBar* vertical = _monitor->verticalScrollBar();
    QScrollBar* horizontal = _monitor->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    cursor.clearSelection();
    _monitor->setTextCursor(cursor);
    vertical->setValue(top);
    horizontal->setValue(left);
}

int MonitorFind::_view_position() const {
    const QTextDocument& document = *_monitor->document();
    const double row =
        (_monitor->verticalScrollBar()->value() - document.documentMargin()) / _monitor->line_height();
    const int line = std::clamp(int(std::floor(row)), 0, std::max(0, document.lineCount() - 1));
    return monitor_line_start(document, line);
}

void MonitorFind::_schedule_highlights() {
    // A closed bar costs the scrolling nothing.
    if (_highlight_pending || !is_open())
        return;
    _highlight_pending = true;
    QTimer::singleShot(0, this, &MonitorFind::_highlight_visible);
}

void MonitorFind::_highlight_visible() {
    _highlight_pending = false;
    QList<TextMatch> matches;
    QList<QAbstractTextDocumentLayout::Selection> highlights;
    if (is_open() && !_query.empty()) {
        QTextDocument* document = _monitor->document();
        const double line_height = _monitor->line_height();
        const double top = _monitor->verticalScrollBar()->value() - document->documentMargin();
        const int lines = document->lineCount();
        // A row more on each side: a match that goes on over a fold from the row above shows.
        const int first = std::clamp(int(std::floor(top / line_height)) - 1, 0, std::max(0, lines - 1));
        const int last = int(std::floor((top + _monitor->viewport()->height()) / line_height)) + 1;
        const int from = monitor_line_start(*document, first);
        const int to = last >= lines ? document->characterCount() - 1 : monitor_line_start(*document, last);
        QTextCharFormat format;
        format.setBackground(HIGHLIGHT_COLOUR);
        visit_matches(*document, _query, from, to, [&](const TextMatch& match) {
            QTextCursor cursor(document);
            cursor.setPosition(match.start);
            cursor.setPosition(match.end, QTextCursor::KeepAnchor);
            highlights.append({cursor, format});
            matches.append(match);
            return highlights.size() < MAX_HIGHLIGHTS;
        });
    }
    // The same matches in the same places (text came in below the view): no repaint.
    if (matches == _highlighted)
        return;
    _highlighted = matches;
    _monitor->set_highlights(highlights);
}

} // namespace kivo
