#include "app/window_placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kivo {

QRect first_window_geometry(QSize wanted, const QRect& available, const QMargins& frame) {
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room.expandedTo(QSize(1, 1)));
    const QSize outer = size.grownBy(frame);
    // Centred; a frame wider than the free area starts at its left or top edge.
    const int x = available.x() + std::max(0, (available.width() - outer.width()) / 2) + frame.left();
    const int y = available.y() + std::max(0, (available.height() - outer.height()) / 2) + frame.top();
    return {QPoint(x, y), size};
}

void place_first_window(QWidget* window, QSize wanted) {
    const QScreen* screen = window->screen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect geometry = first_window_geometry(wanted, screen->availableGeometry());
    window->resize(geometry.size());
    // Where the full size fits, the window manager places the window as
    // always; only a window cut down to the screen is put on it by hand.
    if (geometry.size() == wanted)
        return;
    // A top-level window's position is that of its frame.
    window->move(geometry.topLeft() - QPoint(WINDOW_FRAME_ALLOWANCE.left(), WINDOW_FRAME_ALLOWANCE.top()));
}

} // namespace kivo
