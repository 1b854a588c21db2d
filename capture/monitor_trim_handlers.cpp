#include "app/kivo_serial_monitor.h"

#include "app/window_texts.h"
#include "capture/monitor_document.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace kivo {

void KivoSerialMonitor::_keep_monitor_within(const MonitorLimits& limits, qint64 incoming_lines,
                                             qint64 incoming_chars) {
    const QTextDocument* document = monitor->document();
    const std::optional<MonitorDrop> drop =
        monitor_drop_for(limits, document->documentLayout()->documentSize().height(),
                         document->characterCount() - 1, incoming_lines, incoming_chars);
    if (drop)
        _drop_monitor_front(*drop);
}

void KivoSerialMonitor::_schedule_early_monitor_drop(const MonitorLimits& limits) {
    if (_early_drop_pending)
        return;
    const QTextDocument* document = monitor->document();
    if (!monitor_early_drop_for(limits, document->documentLayout()->documentSize().height(),
                                document->characterCount() - 1))
        return;
    _early_drop_pending = true;
    QTimer::singleShot(0, this, [this] {
        _early_drop_pending = false;
        const QTextDocument* document = monitor->document();
        const std::optional<MonitorDrop> drop =
            monitor_early_drop_for(_monitor_limits(), document->documentLayout()->documentSize().height(),
                                   document->characterCount() - 1);
        if (drop)
            _drop_monitor_front(*drop);
    });
}

void KivoSerialMonitor::_drop_monitor_front(const MonitorDrop& drop) {
    QTextDocument* document = monitor->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    QScrollBar* bar = monitor->verticalScrollBar();
    const double height = layout->documentSize().height();
    const int by_height = layout->hitTest(QPointF(0, drop.height_px), Qt::FuzzyHit);
    const int from = int(std::max<qint64>(by_height, drop.chars));
    const int view = bar->value();
    drop_monitor_front(*document, monitor_cut_position(*document, from));
    // A view left where the user scrolled keeps showing the same lines.
    const int dropped = int(height - layout->documentSize().height());
    bar->setValue(_auto_scroll ? bar->maximum() : std::max(0, view - dropped));
    if (!_monitor_trimmed) {
        _monitor_trimmed = true;
        _log_local(MONITOR_TRIMMED_TEXT);
    }
}

MonitorLimits KivoSerialMonitor::_monitor_limits() const {
    const double line_height = QFontMetricsF(monitor->font()).lineSpacing();
    const double ratio = monitor->devicePixelRatioF();
    return _seams.monitor_limits ? _seams.monitor_limits(line_height, ratio)
                                 : monitor_limits_for(line_height, ratio);
}

} // namespace kivo
