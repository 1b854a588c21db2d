#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace kivo {

// The factory that gives every Widget the accessible interface Interface of
// the program's own: the toolkit asks each installed factory by class name.
template <typename Widget, typename Interface>
QAccessibleInterface* accessible_interface_for(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(Widget::staticMetaObject.className()))
        return nullptr;
    auto* widget = qobject_cast<Widget*>(object);
    return widget ? new Interface(widget) : nullptr;
}

// Installs that factory, once a run, however often it is asked to.
template <typename Widget, typename Interface> void install_accessible_factory_once() {
    static const bool installed = [] {
        QAccessible::installFactory(&accessible_interface_for<Widget, Interface>);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kivo
