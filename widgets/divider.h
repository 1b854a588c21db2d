#pragma once

#include <QFrame>

namespace kivo {

// The 2-px rule between the window's rows, strongest in the middle and fading to white.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kivo
