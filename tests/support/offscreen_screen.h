#pragma once

#include <QSize>

namespace kivo::test {

// Runs the offscreen platform on one virtual screen of the given size in device pixels,
// for tests of how the window meets its screen. Call before the QApplication is made.
// Leaves a platform other than offscreen alone (a run under a real display, say).
void use_offscreen_screen(QSize size);

} // namespace kivo::test
