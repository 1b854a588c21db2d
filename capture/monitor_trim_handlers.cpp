/*
 * Keeps the monitor's document within its limits by cutting text off its front. One path takes the
 * size of incoming text into account and drops at once; the other only notes that a drop is due
 * and does it later from the event loop. Both measure the laid-out height and the character count
 * and hand the result to one removal step, which also updates the trim notice, the find state and
 * the scroll position.
 */
#include "app/kivo_serial_monitor.h"

#include "app/window_texts.h"
#include "capture/log_line.h"
#include "capture/monitor_document.h"
#include "capture/monitor_find.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kivo {

void KivoSerialMonitor::_keep_monitor_within(const MonitorLimits& limits, qint64 incoming_lines,
                                             qint64 incoming_chars) {
    const QTextDocument* document = monitor->document();
    // A QTextDocument counts its closing paragraph mark, so an empty one reports 1; the
    // subtraction makes that 0.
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
    // The zero timer fires once control is back in the event loop, and the flag keeps a second one
    // from being queued meanwhile. Limits and sizes are read again there, because the document may
    // have changed since.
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
    QScrollBar* bar = monitor->verticalScrollBar();
    const double height = document->documentLayout()->documentSize().height();
    const double line_height = _monitor_limits().line_height_px;
    // Height becomes whole lines, rounded up so that enough goes: 50 px at 16 px a line is 3.125,
    // so 4 lines. The later of the two positions then meets both demands.
    const int by_height = monitor_line_start(*document, int(std::ceil(drop.height_px / line_height)));
    const int from = int(std::max<qint64>(by_height, drop.chars));
    const int view = bar->value();
    // The first line then says that older lines are gone, in place of the
    // one the last drop put there.
    const QString notice = local_log_line(_seams.wall_clock(), MONITOR_TRIMMED_TEXT);
    const int cut = monitor_cut_position(*document, from);
    _find->before_front_drop(cut);
    drop_monitor_front(*document, cut, notice.chopped(1));
    // A view left where the user scrolled, or held on a find match, keeps showing the same lines.
    const int dropped = int(height - document->documentLayout()->documentSize().height());
    // The loss is measured with the notice already in place: a view at 500 with 320 gone moves to
    // 180, and one whose own lines went stops at 0.
    bar->setValue(_auto_scroll && !_find->holds_view() ? bar->maximum() : std::max(0, view - dropped));
    _monitor_trimmed = true;
    _find->after_front_drop();
}

MonitorLimits KivoSerialMonitor::_monitor_limits() const {
    const double line_height = monitor->line_height();
    return _seams.monitor_limits ? _seams.monitor_limits(line_height) : monitor_limits_for(line_height);
}

} // namespace kivo
