/*
 * Answers assistive tools about a Combo3D by reading the live box at each call, so no copy of its
 * value or list state can go stale. What is not answered here falls through to QAccessibleWidget.
 * On AT-SPI, shown_text() feeds both the name and the text interface, which keeps the two in
 * agreement.
 */
#include "widgets/combo3d_accessible.h"

#include "widgets/accessible_factory.h"
#include "widgets/combo3d.h"

#include <QAbstractItemView>
#include <QKeySequence>

namespace kivo {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
constexpr bool ON_ATSPI = true;
#else
constexpr bool ON_ATSPI = false;
#endif

bool opens_the_list(const QString& action_name) {
    return action_name == QAccessibleActionInterface::showMenuAction() ||
           action_name == QAccessibleActionInterface::pressAction();
}

} // namespace

Combo3DAccessible::Combo3DAccessible(Combo3D* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

Combo3D* Combo3DAccessible::combo() const {
    // Holds because the constructor accepts nothing but a Combo3D.
    return static_cast<Combo3D*>(widget());
}

void* Combo3DAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast must come before the conversion to void*: with two base classes, a plain this could
    // point at the wrong one.
    if (type == QAccessible::TextInterface && ON_ATSPI)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString Combo3DAccessible::shown_text() const {
    return combo()->currentText();
}

QString Combo3DAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value || (kind == QAccessible::Name && ON_ATSPI))
        return shown_text();
    return QAccessibleWidget::text(kind);
}

QAccessible::State Combo3DAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = combo()->view() && combo()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
}

int Combo3DAccessible::childCount() const {
    return combo()->view() ? 1 : 0;
}

QAccessibleInterface* Combo3DAccessible::child(int index) const {
    if (index != 0 || !combo()->view())
        return nullptr;
    return QAccessible::queryAccessibleInterface(combo()->view());
}

int Combo3DAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Compares the widgets behind the interfaces, not the interface pointers; -1 means not a
    // child, also for null.
    return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
}

QStringList Combo3DAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void Combo3DAccessible::doAction(const QString& action_name) {
    if (!opens_the_list(action_name)) {
        QAccessibleWidget::doAction(action_name);
        return;
    }
    // Both actions toggle: asked for while the list is open, either one closes it through
    // Combo3D::hidePopup(), which also marks the list as just closed.
    if (combo()->view() && combo()->view()->isVisible())
        combo()->hidePopup();
    else
        combo()->showPopup();
}

QStringList Combo3DAccessible::keyBindingsForAction(const QString& action_name) const {
    if (opens_the_list(action_name))
        return {QKeySequence(Qt::ALT | Qt::Key_Down).toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(action_name);
}

void install_combo3d_accessible() {
    // Every Combo3D constructor calls this; calls after the first install nothing.
    install_accessible_factory_once<Combo3D, Combo3DAccessible>();
}

} // namespace kivo
