#include "app/kivo_serial_monitor.h"

#include <QScrollBar>
#include <QTextCursor>

namespace kivo {

void KivoSerialMonitor::_on_find_closed() {
    if (!_auto_scroll)
        return;
    // Back to following the newest text, as after an append.
    QTextCursor cursor = monitor->textCursor();
    cursor.movePosition(QTextCursor::End);
    monitor->setTextCursor(cursor);
    monitor->verticalScrollBar()->setValue(monitor->verticalScrollBar()->maximum());
}

} // namespace kivo
