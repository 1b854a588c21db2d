#pragma once

#include <QPixmap>
#include <QString>

namespace kivo {

// Loads an image scaled to fit a size × size square. Never null for a positive
// size: a missing or undecodable file gives a transparent square instead.
QPixmap load_pixmap(const QString& src, int size);

} // namespace kivo
