/*
 * Watches the monitor's viewport for a left press that follows a double click closely in time and
 * place, and answers it with its own line selection in place of the text edit's handling. The
 * double click is remembered between events, and the next press uses that memory up.
 */
#include "capture/monitor_line_selection.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextEdit>

namespace kivo {

MonitorLineSelection::MonitorLineSelection(QTextEdit* monitor) : QObject(monitor), _monitor(monitor) {
    // Mouse events of a scrolling text edit arrive at its viewport, so a filter on the edit itself
    // would miss them.
    monitor->viewport()->installEventFilter(this);
}

bool MonitorLineSelection::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        _double_click_ms = QDateTime::currentMSecsSinceEpoch();
        _double_click_at = mouse->position().toPoint();
        // The text edit still gets the double click and selects its word.
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || _double_click_ms < 0)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const bool triple = mouse->button() == Qt::LeftButton &&
                        QDateTime::currentMSecsSinceEpoch() - _double_click_ms <
                            QApplication::styleHints()->mouseDoubleClickInterval() &&
                        (mouse->position().toPoint() - _double_click_at).manhattanLength() <
                            QApplication::styleHints()->startDragDistance();
    // Cleared whether or not the press matched, so a fourth click is not taken for another third
    // one.
    _double_click_ms = -1;
    if (!triple)
        return false;
    select_line_at(_monitor, _monitor->cursorForPosition(mouse->position().toPoint()).position());
    return true;
}

void select_line_at(QTextEdit* monitor, int position) {
    const QTextBlock block = monitor->document()->findBlock(position);
    const QString text = block.text();
    const int offset = position - block.position();
    const int start = int(text.lastIndexOf(QChar::LineSeparator, offset - 1)) + 1;
    const int separator = int(text.indexOf(QChar::LineSeparator, offset));

    QTextCursor cursor(monitor->document());
    cursor.setPosition(block.position() + start);
    if (separator >= 0) {
        // One past the separator, to take the line break in: in a block at 100, a separator at 7
        // puts the end at 108.
        cursor.setPosition(block.position() + separator + 1, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Takes in the paragraph's own break; in the last paragraph there is no next block and the
        // selection stays at the text's end.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    }
    monitor->setTextCursor(cursor);
}

} // namespace kivo
