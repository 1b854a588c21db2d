#pragma once

#include <QAccessibleWidget>

namespace kivo {

class SlideSwitch;

// What assistive technology reads of the mode switch: a check box named by the mode that
// checking it turns on, checked in HEX mode, with a press and a toggle action that flip the mode.
class SlideSwitchAccessible : public QAccessibleWidget {
public:
    explicit SlideSwitchAccessible(SlideSwitch* slide_switch);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action_name) override;
    QStringList keyBindingsForAction(const QString& action_name) const override;

private:
    SlideSwitch* slide_switch() const;
};

// Makes the mode switch's accessible interface the one above; once per program.
void install_slide_switch_accessible();

} // namespace kivo
