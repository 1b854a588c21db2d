#include "widgets/load_pixmap.h"

#include <QFileInfo>

namespace kivo {

QPixmap load_pixmap(const QString& src, int size) {
    QPixmap pm;
    if (QFileInfo::exists(src))
        pm.load(src);
    if (pm.isNull()) {
        pm = QPixmap(size, size);
        pm.fill(Qt::transparent);
    }
    return pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace kivo
