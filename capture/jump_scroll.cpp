#include "capture/jump_scroll.h"

namespace kivo {

bool scrolls_too_fast_to_read(qint64 appended_lines, double visible_rows) {
    return visible_rows > 0 && 2.0 * double(appended_lines) >= visible_rows;
}

JumpScroll::JumpScroll(QWidget* viewport) : _viewport(viewport) {}

void JumpScroll::start_tick() {
    _may_hold = !_holding;
    show_held_screen();
}

void JumpScroll::before_followed_insert(qint64 appended_lines, double visible_rows) {
    if (_holding || !_may_hold || !_viewport || !_viewport->isVisible() ||
        !scrolls_too_fast_to_read(appended_lines, visible_rows))
        return;
    _holding = true;
    _viewport->setUpdatesEnabled(false);
}

void JumpScroll::show_held_screen() {
    if (!_holding)
        return;
    _holding = false;
    // Turning updates back on repaints the whole viewport, which the held
    // screen needs nearly all of anyway: it moved by half a screen or more.
    if (_viewport)
        _viewport->setUpdatesEnabled(true);
}

} // namespace kivo
