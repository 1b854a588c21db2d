#include "app/kivo_serial_monitor.h"

#include "app/monitor_menu.h"

#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTextEdit>

namespace kivo {

void KivoSerialMonitor::_show_context_menu(const QPoint& position) {
    const std::unique_ptr<QMenu> menu = build_monitor_menu(monitor, this);
    // The request carries the point in the coordinates of the monitor's viewport, which
    // sits inside the monitor's border and padding.
    menu->exec(monitor->viewport()->mapToGlobal(position));
}

void KivoSerialMonitor::_bind() {
    // Window context: both work whichever control of the window has the focus.
    auto* clear = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), this);
    connect(clear, &QShortcut::activated, monitor, &QTextEdit::clear);
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(save, &QShortcut::activated, this, [this] { _save_log(QStringLiteral("txt")); });
}

} // namespace kivo
