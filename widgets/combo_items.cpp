#include "widgets/combo_items.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace kivo {

void replace_combo_items(QComboBox& combo, const QStringList& items) {
    if (items.isEmpty() || combo.currentIndex() < 0) {
        combo.clear();
        combo.addItems(items);
        return;
    }
    // The current row stays where it is in the model and is relabelled only when its item is
    // gone; the rows around it are relabelled in place, so that its text never passes through
    // another item's.
    const qsizetype kept = items.indexOf(combo.currentText());
    const int target = kept < 0 ? 0 : static_cast<int>(kept);
    if (kept < 0)
        combo.setItemText(combo.currentIndex(), items.first());

    // Rows come and go in one step on each side: the current row moves at most once.
    const int before = combo.currentIndex();
    if (before > target)
        combo.model()->removeRows(0, before - target);
    else if (before < target)
        combo.insertItems(0, QStringList(target - before, QString()));
    if (combo.count() > items.size())
        combo.model()->removeRows(static_cast<int>(items.size()),
                                  combo.count() - static_cast<int>(items.size()));
    else if (combo.count() < items.size())
        combo.addItems(QStringList(items.size() - combo.count(), QString()));
    for (int row = 0; row < items.size(); ++row) {
        if (row != target)
            combo.setItemText(row, items.at(row));
    }
}

} // namespace kivo
