#pragma once

#include <QWidget>

#include <functional>

namespace kivo {

// The ASCII/HEX mode switch: a press anywhere, or Space while it has the keyboard focus,
// toggles it; the callback hears only real changes. Assistive tools see a check box named
// "HEX mode", checked in HEX mode.
class SlideSwitch : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(bool hex_on)>;

    explicit SlideSwitch(Callback on_changed, QWidget* parent = nullptr);

    bool is_hex() const { return _hex; }
    void set_hex(bool v);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool _hex = false;
    Callback _cb;
};

} // namespace kivo
