#include "widgets/steady_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace kivo {

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

SteadyScrollBar::Look SteadyScrollBar::_look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    const bool held = isSliderDown() || repeatAction() != SliderNoAction;
    if (change == SliderOrientationChange || held || !_painted_once) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The scroll area sets the range, the page step and the value one after
    // the other at every change of the text, and the bar can look different
    // in between: it is compared with what was painted once all are set.
    // Hover, press and focus repaint through their own events.
    if (_check_pending)
        return;
    _check_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _check_pending = false;
            if (_look() != _painted)
                update();
        },
        Qt::QueuedConnection);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    _painted = _look();
    _painted_once = true;
    ++_paints;
}

} // namespace kivo
