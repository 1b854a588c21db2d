#pragma once

#include <QList>

class QLayout;
class QWidget;

namespace kivo {

class KivoSerialMonitor;

// The controls of a layout that Tab can reach, in the layout's own order: nested rows
// are walked in place, so a column of rows gives its rows top to bottom, each left to
// right.
QList<QWidget*> tab_stops_in_layout_order(const QLayout* layout);

// Makes the window's keyboard focus usable: Tab visits the controls row by row, top to
// bottom and left to right, and passes over the monitor instead of typing into it; the
// buttons, the check box and the mode switch get a focus ring.
void set_up_keyboard_focus(KivoSerialMonitor& window);

} // namespace kivo
