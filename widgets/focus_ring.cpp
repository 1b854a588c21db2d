/*
 * One overlay serves every watched control: watch() stores a radius and installs the event filter,
 * focus events then choose the target, and the target's moves and resizes carry the ring along.
 */
#include "widgets/focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace kivo {

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    // The ring overlaps the control's surroundings, so clicks must pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::watch(QWidget* control, qreal radius) {
    _radii.insert(control, radius);
    control->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    auto* control = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            hide();
        else
            _ring(control);
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Another control's event must not hide the ring around the current target.
        if (control == _target)
            hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (control == _target)
            _place();
        break;
    default:
        break;
    }
    // The control still has to handle the event itself.
    return false;
}

void FocusRing::_ring(QWidget* control) {
    _target = control;
    _radius = _radii.value(control, RADIUS);
    // _place() reads _target, so that is set first.
    _place();
    raise();
    show();
}

void FocusRing::_place() {
    // With 4 pixels out, a 100x40 control at (10, 10) gets a 108x48 ring at (6, 6).
    const int out = GAP + WIDTH;
    const QRect around(_target->mapTo(parentWidget(), QPoint(0, 0)), _target->size());
    setGeometry(around.adjusted(-out, -out, out, out));
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#4a9eff")), WIDTH));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path; without this inset its outer half would be clipped.
    const qreal half = WIDTH / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), _radius, _radius);
}

} // namespace kivo
