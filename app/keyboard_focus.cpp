#include "app/keyboard_focus.h"

#include "app/kivo_serial_monitor.h"
#include "widgets/focus_ring.h"
#include "widgets/slide_switch.h"

#include <QAbstractButton>
#include <QLayout>
#include <QTextEdit>

namespace kivo {

QList<QWidget*> tab_stops_in_layout_order(const QLayout* layout) {
    QList<QWidget*> stops;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (const QLayout* nested = item->layout())
            stops += tab_stops_in_layout_order(nested);
        else if (QWidget* widget = item->widget(); widget && (widget->focusPolicy() & Qt::TabFocus))
            stops << widget;
        else if (widget && widget->layout()) // a row of controls of its own, as the find bar
            stops += tab_stops_in_layout_order(widget->layout());
    }
    return stops;
}

void set_up_keyboard_focus(KivoSerialMonitor& window) {
    // The monitor is a log: a Tab typed there would land in the log and trap the focus.
    window.monitor->setTabChangesFocus(true);

    const QList<QWidget*> stops = tab_stops_in_layout_order(window.layout());
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);

    auto* ring = new FocusRing(&window);
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        ring->watch(button);
    // The switch is a pill: its ring is rounded through at both ends.
    const int ring_height = window.mode_switch->height() + 2 * (FocusRing::GAP + FocusRing::WIDTH);
    ring->watch(window.mode_switch, (ring_height - FocusRing::WIDTH) / 2.0);
}

} // namespace kivo
