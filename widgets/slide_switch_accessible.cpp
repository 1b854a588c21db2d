/*
 * Presents the switch to assistive tools as a check box. State is read from the widget at each
 * query, with no copy kept here. Press and toggle actions go through set_hex, as mouse and
 * keyboard do, so the repaint, the state event and the callback follow from there.
 */
#include "widgets/slide_switch_accessible.h"

#include "widgets/accessible_factory.h"
#include "widgets/slide_switch.h"

namespace kivo {

namespace {

bool flips_the_mode(const QString& action_name) {
    return action_name == QAccessibleActionInterface::pressAction() ||
           action_name == QAccessibleActionInterface::toggleAction();
}

} // namespace

SlideSwitchAccessible::SlideSwitchAccessible(SlideSwitch* slide_switch)
    : QAccessibleWidget(slide_switch, QAccessible::CheckBox) {}

SlideSwitch* SlideSwitchAccessible::slide_switch() const {
    // The constructor takes nothing but a SlideSwitch, which makes this cast valid.
    return static_cast<SlideSwitch*>(widget());
}

QAccessible::State SlideSwitchAccessible::state() const {
    // Starts from the base state so that general flags such as focus are kept.
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = slide_switch()->is_hex();
    return state;
}

QStringList SlideSwitchAccessible::actionNames() const {
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
}

void SlideSwitchAccessible::doAction(const QString& action_name) {
    // Both actions invert the mode; neither sets a fixed one.
    if (flips_the_mode(action_name))
        slide_switch()->set_hex(!slide_switch()->is_hex());
    else
        QAccessibleWidget::doAction(action_name);
}

QStringList SlideSwitchAccessible::keyBindingsForAction(const QString& action_name) const {
    if (flips_the_mode(action_name))
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action_name);
}

void install_slide_switch_accessible() {
    install_accessible_factory_once<SlideSwitch, SlideSwitchAccessible>();
}

} // namespace kivo
