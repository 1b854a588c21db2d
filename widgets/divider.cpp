/*
 * Paints a two-pixel rule, taking its colour and width afresh at each paint, so a resize needs no
 * stored gradient.
 */
#include "widgets/divider.h"

#include "app/constants.h"

#include <QLinearGradient>
#include <QPainter>

namespace kivo {

Divider::Divider(QWidget* parent) : QFrame(parent) {
    setFixedHeight(2);
}

void Divider::paintEvent(QPaintEvent*) {
    const QColor colour(palette_colour(QStringLiteral("divider")));
    QLinearGradient gradient(0, 0, width(), 0);
    // lighter(130) multiplies the HSV value by 1.3: 150 becomes 195 at both ends.
    gradient.setColorAt(0.0, colour.lighter(130));
    gradient.setColorAt(0.5, colour);
    gradient.setColorAt(1.0, colour.lighter(130));
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}

} // namespace kivo
