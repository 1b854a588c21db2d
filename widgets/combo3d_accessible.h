#pragma once

#include "widgets/read_only_accessible_text.h"

#include <QAccessibleWidget>

namespace kivo {

class Combo3D;

// What assistive technology reads of a combo box of the window: its current item as its value,
// its caption (the label whose buddy it is) as its label, the list as its child, and actions that
// open the list. On the Linux accessibility bus (AT-SPI), whose bridge in the toolkit carries no
// value for a combo box, the current item is also the name and the text: readers there take the
// value from the name (the toolkit's own convention) or the text (Orca), the caption from the
// labelled-by relation. Elsewhere the name is the caption.
class Combo3DAccessible : public QAccessibleWidget, public ReadOnlyAccessibleText {
public:
    explicit Combo3DAccessible(Combo3D* combo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    using ReadOnlyAccessibleText::text;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action_name) override;
    QStringList keyBindingsForAction(const QString& action_name) const override;

protected:
    QString shown_text() const override;

private:
    Combo3D* combo() const;
};

// Makes the window's combo boxes use the interface above; once per program.
void install_combo3d_accessible();

} // namespace kivo
