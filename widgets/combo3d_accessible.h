#pragma once

#include <QAccessibleWidget>

namespace kivo {

class Combo3D;

// What assistive technology reads of a combo box of the window: named by its caption (the
// label whose buddy it is) or its accessible name, with the current item as its value, the
// list as its child, and actions that open the list. The toolkit's own interface names a
// combo box by its current item on Linux, where a reader then hears "115200" for the
// baud rate and nothing that says what the box is for.
class Combo3DAccessible : public QAccessibleWidget {
public:
    explicit Combo3DAccessible(Combo3D* combo);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action_name) override;
    QStringList keyBindingsForAction(const QString& action_name) const override;

private:
    Combo3D* combo() const;
};

// Makes the window's combo boxes use the interface above; once per program.
void install_combo3d_accessible();

} // namespace kivo
