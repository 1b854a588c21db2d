#pragma once

#include <QString>

#include <memory>

class QMenu;
class QTextEdit;
class QWidget;

namespace kivo {

// The monitor context menu's own sheet, applied on top of the window's. Items that cannot
// act now are greyed, so that the menu tells at a glance what works.
inline const QString MONITOR_MENU_STYLE = QStringLiteral(
    "QMenu { background-color: #ffffff; border: 2px solid #4a9eff; border-radius: 10px; padding: 6px; "
    "color: #1a1f2b; }\n"
    "QMenu::item { padding: 8px 40px 8px 16px; border-radius: 6px; margin: 2px 4px; font-weight: 600; }\n"
    "QMenu::item:selected { background-color: #e3f2ff; color: #3d85d9; }\n"
    "QMenu::item:disabled { color: #a3acbb; }\n"
    "QMenu::separator { height: 2px; background: #e3f2ff; margin: 4px 8px; }");

inline const QString MONITOR_MENU_TAG = QStringLiteral(u"\u26A1 Velmora");

// Builds the editing menu for monitor, a child of parent. Enabled states are taken now,
// from the monitor's undo history, its selection and the clipboard, and are not
// updated while the menu is open.
std::unique_ptr<QMenu> build_monitor_menu(QTextEdit* monitor, QWidget* parent);

} // namespace kivo
