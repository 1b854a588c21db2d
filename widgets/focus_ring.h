#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kivo {

// A #4a9eff ring drawn just outside whichever watched control has the keyboard focus, for
// controls whose own look shows no focus (the window's buttons, check box and mode switch). It follows
// focus that comes from the keyboard or returns with the window, not a mouse click, which
// already shows where the user is.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Space between the control and the ring, and the ring's line width, in pixels.
    static constexpr int GAP = 2;
    static constexpr int WIDTH = 2;
    // Corner radius of the ring's line: the buttons' 10-px corners, widened by the gap
    // and half the line, so that the ring runs parallel to them.
    static constexpr qreal RADIUS = 13;

    // The ring lives in window, above its other children.
    explicit FocusRing(QWidget* window);

    // Rings control while it has keyboard focus, with the given corner radius (a pill-shaped
    // control wants half the ring's height). control lies inside the ring's window.
    void watch(QWidget* control, qreal radius = RADIUS);

    // The control ringed now, or null while the ring is hidden.
    QWidget* target() const { return isVisible() ? _target.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _ring(QWidget* control);
    void _place();

    QPointer<QWidget> _target;
    QHash<const QObject*, qreal> _radii;
    qreal _radius = RADIUS;
};

} // namespace kivo
