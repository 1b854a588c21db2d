#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kivo {

// The round connection lamp; the two greens of a live connection get a halo.
class StatusLED : public QWidget {
    Q_OBJECT
public:
    explicit StatusLED(const QString& color = QStringLiteral("#bbb"), int size = 14);

    void setColor(const QString& c);
    QColor color() const { return _color; }
    bool glow() const { return _glow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The accessible name follows the glow.
    void _name_state();

    QColor _color;
    bool _glow = false;
};

} // namespace kivo
