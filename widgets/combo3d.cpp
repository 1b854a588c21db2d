#include "widgets/combo3d.h"

#include "widgets/combo3d_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QTimer>

namespace kivo {

Combo3D::Combo3D(const QStringList& items, const QString& default_item, QWidget* parent) : QComboBox(parent) {
    // First: adding items tells assistive tools of a new value, and the interface they
    // are handed then is the one they keep for this box.
    install_combo3d_accessible();
    // The text, not the row: a relabelled current item keeps its row, and rows added or
    // removed around it move it without a new value.
    connect(this, &QComboBox::currentTextChanged, this, &Combo3D::list_follows_current);
    if (!items.isEmpty())
        addItems(items);
    if (!default_item.isEmpty() && items.contains(default_item))
        setCurrentText(default_item);
    setMinimumHeight(38);
    setEditable(false);
}

void Combo3D::hidePopup() {
    QComboBox::hidePopup();
    // An item picked in the list becomes the value right after, in this same turn.
    _list_closing = true;
    QTimer::singleShot(0, this, [this] { _list_closing = false; });
}

// Assistive tools read the list under the box (its accessible child) for the chosen item. A
// screen reader announces the new value of a closed box only as the focus moving to that item:
// the toolkit's bridge to the Linux bus carries a combo box's value change as a change of its
// name, which Orca skips as redundant, and of its selection, which Orca cannot read without a
// selection interface, and the bridge has none. So the closed list keeps the current item
// selected, and while the box has the keyboard focus a new value also becomes the list's current
// item and is announced as focused, as in an open list. Without the keyboard focus nothing is
// announced: a port that the poll adds or removes must not pull the reader away from the control
// the user is on. An open list is the user's to move, and it announces its items itself.
void Combo3D::list_follows_current() {
    const QString value = currentText();
    const bool new_value = value != _followed;
    _followed = value;

    QAbstractItemView* list = view();
    QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
    if (!selection || list->isVisible())
        return;
    const QModelIndex item = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (!item.isValid()) {
        selection->clear();
        return;
    }
    if (!hasFocus()) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selection->select(item, QItemSelectionModel::ClearAndSelect);
        return;
    }
    if (!new_value) {
        // Moved by rows added or removed around it: nothing to announce.
        selection->select(item, QItemSelectionModel::ClearAndSelect);
        return;
    }
    const bool was_current = selection->currentIndex() == item;
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    // Picked in the list just closed, which announced it; the box says it again as it takes the
    // focus back.
    if (_list_closing)
        return;
    if (was_current) {
        // Relabelled in place: a reader whose focus is on this item already says nothing of a
        // focus that stays where it is. The item stands for another value now, and the list's
        // items are made anew for assistive tools, so that the focus lands on a new one.
        QAccessibleTableModelChangeEvent renewed(list, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&renewed);
    }
    // Announced here whether or not the list announces its new current item too: it does not
    // while it has not caught up with rows just added.
    QAccessibleEvent focused(list, QAccessible::Focus);
    focused.setChild(item.row());
    QAccessible::updateAccessibility(&focused);
}

} // namespace kivo
