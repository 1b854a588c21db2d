#pragma once

#include <QPointer>
#include <QWidget>

namespace kivo {

// Whether text that brings `appended_lines` line breaks in one read tick
// moves a view that follows the end and shows `visible_rows` rows so fast
// that each row leaves the screen within two ticks (160 ms): half a screen
// or more a tick.
bool scrolls_too_fast_to_read(qint64 appended_lines, double visible_rows);

// Jump scroll, as terminals do it. When the read ticks bring text too fast
// to read (scrolls_too_fast_to_read) and the view follows the end, painting
// every tick's screen was the larger part of the program's work at 92,160
// B/s on a real display. So such a tick's screen is held back (the
// viewport's updates off) until the next read tick, whose text then goes on
// screen with it in one paint, and that tick's screen is never held: the
// monitor paints every second screen of a flood. Nothing received is
// skipped, only screens that scrolled by faster than anyone reads, and the
// newest text is on screen at most one tick later than it would be. Slower
// text is painted at every tick, as before.
class JumpScroll {
public:
    explicit JumpScroll(QWidget* viewport);

    // At every read tick, before anything is read: a held screen goes on screen.
    void start_tick();
    // Before text goes in at the end with the view following it.
    void before_followed_insert(qint64 appended_lines, double visible_rows);
    // When reading stops: a held screen goes on screen now.
    void show_held_screen();

    bool holding() const { return _holding; }

private:
    QPointer<QWidget> _viewport;
    bool _holding = false;
    // The screen of a tick that showed a held one is always painted.
    bool _may_hold = true;
};

} // namespace kivo
