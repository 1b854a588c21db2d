#include "app/kivo_serial_monitor.h"

#include "app/window_texts.h"
#include "capture/log_line.h"
#include "capture/monitor_text.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

namespace kivo {

void KivoSerialMonitor::_append_monitor(const QString& text, bool record) {
    if (text.isEmpty())
        return;
    QElapsedTimer timing;
    if (_seams.append_observer)
        timing.start();
    QScrollBar* bar = monitor->verticalScrollBar();
    const int kept = bar->value();
    monitor->moveCursor(QTextCursor::End);
    monitor->insertPlainText(monitor_insert_text(text));
    if (_auto_scroll) {
        monitor->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
    } else {
        bar->setValue(kept);
    }

    if (record)
        _record_piece(text);
    if (_seams.append_observer)
        _seams.append_observer(record, text.size(), timing.nsecsElapsed());
}

void KivoSerialMonitor::_log_local(const QString& line) {
    _append_monitor(local_log_line(_seams.wall_clock(), line), false);
}

void KivoSerialMonitor::_toggle_stop() {
    _logging_stopped = !_logging_stopped;
    const bool paused = _logging_stopped;
    stop_btn->setText(paused ? RESUME_TEXT : STOP_TEXT);
    stop_btn->setObjectName(paused ? QStringLiteral("stop_on") : QStringLiteral("stop_off"));
    _restyle();
    _log_local(paused ? QStringLiteral("[Logging Stopped]") : QStringLiteral("[Logging Resumed]"));
}

void KivoSerialMonitor::_copy_monitor() {
    QApplication::clipboard()->setText(monitor->toPlainText());
}

} // namespace kivo
