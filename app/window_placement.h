#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace kivo {

// The size the window asks for when it first opens, screen permitting.
inline constexpr QSize FIRST_WINDOW_SIZE(1340, 920);

// Room kept for the title bar and borders that the window manager puts around the window.
// They are not known before the window is first shown; these are the widths of a usual
// desktop's decorations (Qt's own dialogs guess 10 across and 40 down in the same way).
inline constexpr QMargins WINDOW_FRAME_ALLOWANCE(5, 35, 5, 5);

// Where a new window of the wanted size goes on a screen whose free area (without panels
// and task bars) is available: at most the wanted size, no larger than leaves room for its
// frame, and centred so that the frame lies inside the free area. Gives the window's own
// area, frame excluded.
QRect first_window_geometry(QSize wanted, const QRect& available,
                            const QMargins& frame = WINDOW_FRAME_ALLOWANCE);

// Sizes a new top-level window by first_window_geometry on the screen it opens on; a window
// that had to be made smaller than wanted is also moved there, while one at the wanted size
// is left where the window manager puts it. Without a screen it only takes the wanted size.
void place_first_window(QWidget* window, QSize wanted);

} // namespace kivo
