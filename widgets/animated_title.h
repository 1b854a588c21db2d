#pragma once

#include <QImage>
#include <QPixmap>

#include <QString>
#include <QWidget>
#include <array>

class QTimer;

namespace kivo {

// A piece of text rasterised once as coverage, and where it sits in the banner.
struct TextMask {
    QImage image;
    QPoint origin;
};

// The banner at the top of the window: logo, the title in a moving gradient, and the version.
class AnimatedTitle : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedTitle(const QString& text = QStringLiteral("Kivo-SerialMonitor"), int icon_size = 32,
                           QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // One animation step: the phase moves on by 0.008 and wraps at 1.0.
    void _tick();

    QString text;
    QPixmap pm;
    double _phase = 0.0;
    QTimer* timer = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the animation only while the banner can be seen.
    void _follow_visibility();

    // What the window paints behind the banner, kept so that the banner
    // paints itself opaque: a frame then repaints only the banner's texts,
    // never the window beneath them.
    QPixmap _background;
    TextMask _title_mask;
    TextMask _version_mask;
    QImage _title_frame; // where each frame's texts are composed
    QImage _version_frame;
    QSize _masks_size;
    qreal _masks_ratio = 0;
};

// The gradient stops of the title text for a phase: positions wrap at 1.0.
struct GradientStop {
    double position;
    const char* colour;
};
std::array<GradientStop, 3> title_gradient_stops(double phase);
std::array<GradientStop, 2> version_gradient_stops(double phase);

} // namespace kivo
