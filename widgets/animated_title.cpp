#include "widgets/animated_title.h"

#include "app/constants.h"
#include "widgets/load_pixmap.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace kivo {

namespace {

double wrap(double position) {
    return std::fmod(position, 1.0);
}

QFont banner_font(const QStringList& families, int points, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families);
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

// Draws text centred across rect, baseline at the rect's centre + ascent / 2 - 4,
// as a path filled with the gradient and no outline.
void draw_gradient_text(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text,
                        const QLinearGradient& gradient) {
    const QFontMetrics metrics(font);
    const double x = rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2.0;
    const double y = rect.top() + rect.height() / 2.0 + metrics.ascent() / 2.0 - 4;
    QPainterPath path;
    path.addText(QPointF(x, y), font, text);
    painter.fillPath(path, gradient);
}

} // namespace

std::array<GradientStop, 3> title_gradient_stops(double phase) {
    return {{{wrap(phase + 0.0), "#3d85d9"}, {wrap(phase + 0.4), "#4a9eff"}, {wrap(phase + 0.8), "#7ec8ff"}}};
}

std::array<GradientStop, 2> version_gradient_stops(double phase) {
    return {{{wrap(phase + 0.2), "#6eb5ff"}, {wrap(phase + 0.7), "#7ec8ff"}}};
}

AnimatedTitle::AnimatedTitle(const QString& text, int icon_size, QWidget* parent)
    : QWidget(parent), text(text), pm(load_pixmap(app_dirs().icon_url, icon_size)) {
    setMinimumHeight(70);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &AnimatedTitle::_tick);
    timer->start(30);
}

QSize AnimatedTitle::sizeHint() const {
    return {600, 70};
}

void AnimatedTitle::_tick() {
    _phase = wrap(_phase + 0.008);
    update();
}

void AnimatedTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();

    if (!pm.isNull())
        painter.drawPixmap(20, int(r.center().y() - pm.height() / 2.0), pm);

    const QRectF title_rect(20 + pm.width() + 14, r.top(), r.width() - pm.width() - 200, r.height());
    QLinearGradient title_gradient(title_rect.topLeft(), title_rect.bottomRight());
    for (const auto& stop : title_gradient_stops(_phase))
        title_gradient.setColorAt(stop.position, QColor(stop.colour));
    draw_gradient_text(
        painter, title_rect,
        banner_font({QStringLiteral("Pretendard"), QStringLiteral("Segoe UI")}, 24, QFont::ExtraBold), text,
        title_gradient);

    const QRectF version_rect(r.right() - 140, r.top(), 130, r.height());
    QLinearGradient version_gradient(version_rect.topLeft(), version_rect.bottomRight());
    for (const auto& stop : version_gradient_stops(_phase))
        version_gradient.setColorAt(stop.position, QColor(stop.colour));
    draw_gradient_text(painter, version_rect, banner_font({QStringLiteral("Pretendard")}, 15, QFont::Bold),
                       QStringLiteral("Ver ") + APP_VERSION, version_gradient);
}

} // namespace kivo
