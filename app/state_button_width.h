#pragma once

#include <QList>
#include <QString>

class QPushButton;

namespace kivo {

// One look of a state button: a text it shows and the object name that picks its style.
struct ButtonLook {
    QString text;
    QString object_name;
};

// The widest size hint the button takes across looks, each styled by the window's sheet.
// The button is left with the first look.
int widest_look_width(QPushButton* button, const QList<ButtonLook>& looks);

// Holds a button that changes its text with its state at the width of its widest look,
// so that the controls beside it stay where they are whatever it shows. The button is
// left with the first look, which must be the one it shows now.
void keep_widest_width(QPushButton* button, const QList<ButtonLook>& looks);

} // namespace kivo
