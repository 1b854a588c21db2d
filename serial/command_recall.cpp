/*
 * Filters a line edit's key presses so that Up and Down replace its text with what the command
 * history returns.
 */
#include "serial/command_recall.h"

#include "serial/command_history.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace kivo {

CommandRecall::CommandRecall(QLineEdit* field, CommandHistory& history, std::function<bool()> is_hex)
    : QObject(field), _field(field), _history(history), _is_hex(std::move(is_hex)) {
    field->installEventFilter(this);
}

bool CommandRecall::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _field || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys may carry the keypad modifier, so it is let through; with Shift, Ctrl or Alt the
    // key goes on to the field.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    std::optional<QString> recalled;
    if (key->key() == Qt::Key_Up)
        recalled = _history.older(_field->text(), _is_hex());
    else if (key->key() == Qt::Key_Down)
        recalled = _history.newer(_is_hex());
    else
        return false;
    // A key with nothing to recall leaves the text as it is.
    if (recalled)
        _field->setText(*recalled);
    // The key is consumed even when nothing was recalled.
    return true;
}

} // namespace kivo
