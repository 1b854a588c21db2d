#pragma once

#include <QPixmap>
#include <QString>

namespace kivo {

// Loads an image scaled to fit a size × size square. Never null for a positive
// size: a missing or undecodable file gives a transparent square instead.
// With a ratio above 1 the picture holds that many device pixels to each of its
// pixels (QPixmap::devicePixelRatio), for a sharp picture on a high-density screen;
// its size in pixels (deviceIndependentSize) is the same at every ratio.
QPixmap load_pixmap(const QString& src, int size, qreal ratio = 1.0);

} // namespace kivo
