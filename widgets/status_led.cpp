#include "widgets/status_led.h"

#include <QPainter>

namespace kivo {

StatusLED::StatusLED(const QString& color, int size) : _color(color) {
    setFixedSize(size, size);
}

void StatusLED::setColor(const QString& c) {
    _color = QColor(c);
    // Compared as text on purpose: only these exact spellings glow.
    _glow = c == QLatin1String("#00c853") || c == QLatin1String("#00ff7f");
    update();
}

void StatusLED::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (_glow) {
        QColor halo = _color;
        halo.setAlpha(80);
        painter.setBrush(halo);
        painter.drawEllipse(rect().adjusted(-2, -2, 2, 2));
    }
    painter.setBrush(_color);
    painter.drawEllipse(rect());
}

} // namespace kivo
