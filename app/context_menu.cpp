#include "app/kivo_serial_monitor.h"

#include "app/monitor_menu.h"
#include "capture/monitor_find.h"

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
    // Find: Ctrl+F opens the bar under the monitor, F3 and Shift+F3 go on from
    // match to match (opening the bar first when it is closed).
    auto* find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    connect(find, &QShortcut::activated, _find, &MonitorFind::open);
    auto* find_next = new QShortcut(QKeySequence(QStringLiteral("F3")), this);
    connect(find_next, &QShortcut::activated, this,
            [this] { _find->is_open() ? _find->next() : _find->open(); });
    auto* find_previous = new QShortcut(QKeySequence(QStringLiteral("Shift+F3")), this);
    connect(find_previous, &QShortcut::activated, this,
            [this] { _find->is_open() ? _find->previous() : _find->open(); });
}

} // namespace kivo
