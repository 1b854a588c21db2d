#include "widgets/load_pixmap.h"

#include <QFileInfo>

namespace kivo {

QPixmap load_pixmap(const QString& src, int size, qreal ratio) {
    QPixmap pm;
    if (QFileInfo::exists(src))
        pm.load(src);
    if (pm.isNull()) {
        pm = QPixmap(size, size);
        pm.fill(Qt::transparent);
    }
    // Size 24 at ratio 1.5 gives 36 device pixels.
    const int device_size = qRound(size * ratio);
    QPixmap scaled = pm.scaled(device_size, device_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace kivo
