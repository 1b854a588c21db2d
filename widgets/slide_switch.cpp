#include "widgets/slide_switch.h"

#include "widgets/slide_switch_accessible.h"

#include <QAccessible>
#include <QFont>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace kivo {

SlideSwitch::SlideSwitch(Callback on_changed, QWidget* parent) : QWidget(parent), _cb(std::move(on_changed)) {
    // First: the interface assistive tools are handed at the first change is the one they keep.
    install_slide_switch_accessible();
    setFixedSize(130, 36);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it like any other control. A click flips it without taking the focus,
    // so that typing in the command field goes on after a change of mode.
    setFocusPolicy(Qt::TabFocus);
    // A check box whose name says what checking it turns on: a screen reader reads the name and
    // the state when the focus comes, and only the new state when it is toggled (a changed name
    // is not spoken), so a name that followed the mode would leave "checked" unexplained.
    setAccessibleName(QStringLiteral("HEX mode"));
    setAccessibleDescription(
        QStringLiteral("Checked: the monitor shows HEX bytes. Not checked: ASCII text."));
}

void SlideSwitch::set_hex(bool v) {
    if (v == _hex)
        return;
    _hex = v;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    if (_cb)
        _cb(_hex);
}

void SlideSwitch::mousePressEvent(QMouseEvent* event) {
    // Consumed here: the base class never sees the press.
    event->accept();
    set_hex(!_hex);
}

void SlideSwitch::keyPressEvent(QKeyEvent* event) {
    // Space toggles once per press, as it does a check box; a held key does not flicker.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            set_hex(!_hex);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SlideSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(2, 2, -2, -2);

    QLinearGradient track(r.left(), r.top(), r.left(), r.bottom());
    track.setColorAt(0, QColor(_hex ? "#d4edff" : "#f0f8ff"));
    track.setColorAt(1, QColor(_hex ? "#b8e0ff" : "#e3f2ff"));
    painter.setPen(QPen(QColor(_hex ? "#4a9eff" : "#b3d9ff"), 2));
    painter.setBrush(track);
    painter.drawRoundedRect(r, 18, 18);

    const QPointF centre(_hex ? r.right() - 18 : r.left() + 18, r.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 35));
    painter.drawEllipse(centre + QPointF(1.5, 1.5), 14, 14);

    QLinearGradient knob(centre - QPointF(14, 14), centre + QPointF(14, 14));
    knob.setColorAt(0, QColor("#ffffff"));
    knob.setColorAt(1, QColor("#e8f4ff"));
    painter.setPen(QPen(QColor("#4a9eff"), 2));
    painter.setBrush(knob);
    painter.drawEllipse(centre, 14, 14);

    QFont font;
    font.setFamilies({QStringLiteral("Pretendard")});
    font.setPointSize(11);
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(QColor("#3d85d9"));
    painter.drawText(r, Qt::AlignCenter, _hex ? QStringLiteral("HEX") : QStringLiteral("ASCII"));
}

} // namespace kivo
