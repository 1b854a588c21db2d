#pragma once

#include <QImage>
#include <QPixmap>

#include <QLinearGradient>
#include <QString>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class QTimer;

namespace kivo {

// The banner's animation: the phase moves on by a step at each tick and comes
// back to where it started after BANNER_STEPS of them.
inline constexpr double BANNER_PHASE_STEP = 0.008;
inline constexpr int BANNER_STEPS = 125;
// The composed frames of one round are kept up to this size; a larger
// banner (a very wide window on a dense screen) paints every frame afresh.
inline constexpr qsizetype BANNER_FRAMES_MAX_BYTES = 8 * 1024 * 1024;

// The animation step a phase stands on, or -1 between steps.
int banner_step_of(double phase);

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
    // One animation step: the phase moves on by BANNER_PHASE_STEP and wraps at 1.0.
    void _tick();
    // Where the two texts are: all that a frame repaints.
    QRegion _texts_region() const;

    QString text;
    QPixmap pm;
    double _phase = 0.0;
    QTimer* timer = nullptr;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the animation only while the banner can be seen.
    void _follow_visibility();
    bool _masks_fit() const;
    // The title's and the version's gradients at the current phase.
    std::pair<QLinearGradient, QLinearGradient> _gradients() const;

    // One step's two texts, each composed over the background behind it.
    struct Frame {
        QImage title;
        QImage version;
    };
    const Frame* _cached_frame();
    QImage _compose(const TextMask& mask, const QLinearGradient& gradient, QImage& scratch) const;

    // What the window paints behind the banner, kept so that the banner
    // paints itself opaque: a frame then repaints only the banner's texts,
    // never the window beneath them.
    QPixmap _background;
    TextMask _title_mask;
    TextMask _version_mask;
    QImage _title_frame; // where each frame's texts are composed
    QImage _version_frame;
    std::vector<Frame> _frames; // by animation step, filled as the steps come round
    QRegion _texts;             // where the two masks sit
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
