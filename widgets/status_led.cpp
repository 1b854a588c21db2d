#include "widgets/status_led.h"

#include <QPainter>

namespace kivo {

StatusLED::StatusLED(const QString& color, int size) : _color(color) {
    setFixedSize(size, size);
    setAccessibleDescription(QStringLiteral("Lamp that glows green while a serial port is open"));
    _name_state();
}

void StatusLED::setColor(const QString& c) {
    _color = QColor(c);
    // Compared as text on purpose: only these exact spellings glow.
    _glow = c == QLatin1String("#00c853") || c == QLatin1String("#00ff7f");
    _name_state();
    update();
}

void StatusLED::_name_state() {
    // The lamp's state in words, for those who cannot see its colour; the glowing
    // greens are the ones of an open port.
    setAccessibleName(_glow ? QStringLiteral("Connection: connected")
                            : QStringLiteral("Connection: not connected"));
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
