#pragma once

#include <QStringList>

class QComboBox;

namespace kivo {

// Gives combo exactly items, in their order. The current item stays current when it is among
// them; otherwise the first of them becomes current, or none when there are none. The current
// text changes at most once, straight to its new value: assistive tools, which hear of every
// change of the current item, never hear of one that did not stay.
void replace_combo_items(QComboBox& combo, const QStringList& items);

} // namespace kivo
