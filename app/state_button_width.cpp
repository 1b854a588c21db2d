#include "app/state_button_width.h"

#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace kivo {

namespace {

void show_look(QPushButton* button, const ButtonLook& look) {
    button->setObjectName(look.object_name);
    button->style()->unpolish(button);
    button->style()->polish(button);
    // Set after the new style has its font, and never equal to the text before,
    // so that the button measures itself afresh.
    button->setText(QString());
    button->setText(look.text);
}

} // namespace

int widest_look_width(QPushButton* button, const QList<ButtonLook>& looks) {
    int widest = 0;
    for (const ButtonLook& look : looks) {
        show_look(button, look);
        widest = std::max(widest, button->sizeHint().width());
    }
    if (!looks.isEmpty())
        show_look(button, looks.first());
    return widest;
}

void keep_widest_width(QPushButton* button, const QList<ButtonLook>& looks) {
    button->setMinimumWidth(widest_look_width(button, looks));
}

} // namespace kivo
