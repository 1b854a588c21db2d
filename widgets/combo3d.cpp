#include "widgets/combo3d.h"

#include "widgets/combo3d_accessible.h"

namespace kivo {

Combo3D::Combo3D(const QStringList& items, const QString& default_item, QWidget* parent) : QComboBox(parent) {
    // First: adding items tells assistive tools of a new value, and the interface they
    // are handed then is the one they keep for this box.
    install_combo3d_accessible();
    if (!items.isEmpty())
        addItems(items);
    if (!default_item.isEmpty() && items.contains(default_item))
        setCurrentText(default_item);
    setMinimumHeight(38);
    setEditable(false);
}

} // namespace kivo
