#include "app/kivo_serial_monitor.h"

#include "app/button_text.h"
#include "app/window_texts.h"
#include "capture/log_line.h"
#include "capture/monitor_document.h"
#include "capture/monitor_find.h"
#include "capture/monitor_text.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace kivo {

void KivoSerialMonitor::_append_monitor(const QString& text, bool record) {
    if (text.isEmpty())
        return;
    QElapsedTimer timing;
    if (_seams.append_observer)
        timing.start();
    const MonitorLimits limits = _monitor_limits();
    // A piece of very many short lines goes in in parts, each of which the
    // limits can make room for.
    for (const QString& part : split_after_lines(text, limits.max_lines_per_insert))
        _insert_into_monitor(part, limits);

    if (record)
        _record_piece(text);
    if (_seams.append_observer)
        _seams.append_observer(record, text.size(), timing.nsecsElapsed());
}

void KivoSerialMonitor::_insert_into_monitor(const QString& text, const MonitorLimits& limits) {
    const qsizetype lines = count_line_breaks(text);
    // Only while a port is open: its read tick is what shows a held screen.
    if (_ser && _auto_scroll && !_find->holds_view())
        monitor->jump_scroll().before_followed_insert(lines, monitor->visible_rows());
    _keep_monitor_within(limits, lines, text.size());
    QScrollBar* bar = monitor->verticalScrollBar();
    const int kept = bar->value();
    // While the find bar has a current match, the text goes in behind the
    // selection and the view stays on the match, whatever Auto-Scroll says.
    const bool held = _find->holds_view();
    QTextCursor cursor = held ? QTextCursor(monitor->document()) : monitor->textCursor();
    cursor.movePosition(QTextCursor::End);
    insert_monitor_text(cursor, text);
    if (!held)
        monitor->setTextCursor(cursor);
    bar->setValue(_auto_scroll && !held ? bar->maximum() : kept);
    _schedule_early_monitor_drop(limits);
}

void KivoSerialMonitor::_log_local(const QString& line) {
    const QString text = local_log_line(_seams.wall_clock(), line);
    _append_monitor(text, false);
    if (_log_lines_recorded)
        _record_piece(text);
}

void KivoSerialMonitor::_toggle_stop() {
    _logging_stopped = !_logging_stopped;
    const bool paused = _logging_stopped;
    set_button_text(stop_btn, paused ? RESUME_TEXT : STOP_TEXT);
    stop_btn->setObjectName(paused ? QStringLiteral("stop_on") : QStringLiteral("stop_off"));
    _restyle();
    _apply_receive_buffer();
    _log_local(paused ? QStringLiteral("[Logging Stopped]") : QStringLiteral("[Logging Resumed]"));
    // A line held in HEX mode before a switch made while paused goes out now.
    if (!paused && !mode_switch->is_hex())
        _complete_held_line();
}

void KivoSerialMonitor::_copy_monitor() {
    QApplication::clipboard()->setText(monitor->plain_text());
}

} // namespace kivo
