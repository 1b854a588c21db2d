#include "widgets/animated_title.h"

#include "app/constants.h"
#include "widgets/load_pixmap.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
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

// The outline of text centred across rect, baseline at the rect's centre + ascent / 2 - 4.
QPainterPath centred_text_path(const QRectF& rect, const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const double x = rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2.0;
    const double y = rect.top() + rect.height() / 2.0 + metrics.ascent() / 2.0 - 4;
    QPainterPath path;
    path.addText(QPointF(x, y), font, text);
    return path;
}

// The text's coverage, drawn once: opaque where the glyphs are, antialiased at their edges.
TextMask make_text_mask(const QPainterPath& path, qreal device_pixel_ratio) {
    const QRect bounds = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    TextMask mask;
    mask.origin = bounds.topLeft();
    mask.image = QImage(bounds.size() * device_pixel_ratio, QImage::Format_ARGB32_Premultiplied);
    mask.image.setDevicePixelRatio(device_pixel_ratio);
    mask.image.fill(Qt::transparent);
    QPainter painter(&mask.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-mask.origin);
    painter.fillPath(path, Qt::white);
    return mask;
}

// Paints the gradient through the text's coverage, composed in frame, an
// image kept from one frame to the next.
void draw_through_mask(QPainter& painter, const TextMask& mask, const QLinearGradient& gradient,
                       QImage& frame) {
    if (frame.size() != mask.image.size()) {
        frame = QImage(mask.image.size(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(mask.image.devicePixelRatio());
    }
    {
        QPainter fill(&frame);
        fill.setCompositionMode(QPainter::CompositionMode_Source);
        fill.translate(-mask.origin);
        fill.fillRect(QRect(mask.origin, mask.image.deviceIndependentSize().toSize()), gradient);
        fill.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        fill.resetTransform();
        fill.drawImage(0, 0, mask.image);
    }
    painter.drawImage(mask.origin, frame);
}

// A gradient across rect, from its top-left corner to its bottom-right one.
template <std::size_t N>
QLinearGradient diagonal_gradient(const QRectF& rect, const std::array<GradientStop, N>& stops) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    for (const auto& stop : stops)
        gradient.setColorAt(stop.position, QColor(stop.colour));
    return gradient;
}

QRectF title_rect_for(const QRect& r, const QPixmap& pm) {
    const qreal logo_width = pm.deviceIndependentSize().width();
    return QRectF(20 + logo_width + 14, r.top(), r.width() - logo_width - 200, r.height());
}

QRectF version_rect_for(const QRect& r) {
    return QRectF(r.right() - 140, r.top(), 130, r.height());
}

} // namespace

int banner_step_of(double phase) {
    const long step = std::lround(phase / BANNER_PHASE_STEP);
    if (std::abs(phase - double(step) * BANNER_PHASE_STEP) > 1e-6)
        return -1;
    return int(step % BANNER_STEPS);
}

std::array<GradientStop, 3> title_gradient_stops(double phase) {
    return {{{wrap(phase + 0.0), "#3d85d9"}, {wrap(phase + 0.4), "#4a9eff"}, {wrap(phase + 0.8), "#7ec8ff"}}};
}

std::array<GradientStop, 2> version_gradient_stops(double phase) {
    return {{{wrap(phase + 0.2), "#6eb5ff"}, {wrap(phase + 0.7), "#7ec8ff"}}};
}

AnimatedTitle::AnimatedTitle(const QString& text, int icon_size, QWidget* parent)
    : QWidget(parent), text(text), pm(load_pixmap(app_dirs().icon_url, icon_size, devicePixelRatioF())) {
    setMinimumHeight(70);
    // What a screen reader says for the painted banner: what it reads on screen.
    setAccessibleName(text + QStringLiteral(" Ver ") + APP_VERSION);
    setAccessibleDescription(QStringLiteral("Title banner"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &AnimatedTitle::_tick);
    timer->setInterval(30);
}

bool AnimatedTitle::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The window's style sheet, when it polishes the banner, clears the
    // opaque flag. Without it every frame also repaints the window's
    // gradient behind the texts, although the banner covers every pixel.
    if (event->type() == QEvent::Polish)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void AnimatedTitle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    window()->removeEventFilter(this);
    if (window() != this)
        window()->installEventFilter(this);
    _follow_visibility();
}

void AnimatedTitle::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _follow_visibility();
}

void AnimatedTitle::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _background = QPixmap();
}

bool AnimatedTitle::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        _follow_visibility();
        break;
    case QEvent::Resize:
        _background = QPixmap(); // the window's gradient spans its height
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedTitle::_follow_visibility() {
    const bool seen = isVisible() && !window()->isMinimized();
    if (seen && !timer->isActive())
        timer->start();
    else if (!seen)
        timer->stop();
}

QSize AnimatedTitle::sizeHint() const {
    return {600, 70};
}

void AnimatedTitle::_tick() {
    _phase = wrap(_phase + BANNER_PHASE_STEP);
    // Only the two texts change between frames: repainting just them spares
    // the logo, the window's background behind the banner and, on a real
    // display, sending the whole banner to the screen 33 times a second.
    if (_masks_fit())
        update(_texts_region());
    else
        update();
}

bool AnimatedTitle::_masks_fit() const {
    return _masks_size == size() && _masks_ratio == devicePixelRatioF();
}

QRegion AnimatedTitle::_texts_region() const {
    return _texts;
}

const AnimatedTitle::Frame* AnimatedTitle::_cached_frame() {
    const int step = banner_step_of(_phase);
    const qsizetype frame_bytes = _title_mask.image.sizeInBytes() + _version_mask.image.sizeInBytes();
    if (step < 0 || frame_bytes * BANNER_STEPS > BANNER_FRAMES_MAX_BYTES)
        return nullptr;
    if (_frames.empty())
        _frames.resize(BANNER_STEPS);
    Frame& frame = _frames[step];
    if (frame.title.isNull()) {
        const auto [title_gradient, version_gradient] = _gradients();
        frame.title = _compose(_title_mask, title_gradient, _title_frame);
        frame.version = _compose(_version_mask, version_gradient, _version_frame);
    }
    return &frame;
}

std::pair<QLinearGradient, QLinearGradient> AnimatedTitle::_gradients() const {
    return {diagonal_gradient(title_rect_for(rect(), pm), title_gradient_stops(_phase)),
            diagonal_gradient(version_rect_for(rect()), version_gradient_stops(_phase))};
}

// A text over the background behind it: opaque, so that a frame is drawn by
// copying it, without the gradient or any blending.
QImage AnimatedTitle::_compose(const TextMask& mask, const QLinearGradient& gradient, QImage& scratch) const {
    QImage composed(mask.image.size(), QImage::Format_RGB32);
    composed.setDevicePixelRatio(mask.image.devicePixelRatio());
    QPainter painter(&composed);
    painter.translate(-mask.origin);
    painter.drawPixmap(0, 0, _background);
    draw_through_mask(painter, mask, gradient, scratch);
    return composed;
}

void AnimatedTitle::paintEvent(QPaintEvent* event) {
    const QRect r = rect();
    if (_background.size() != r.size() * devicePixelRatioF()) {
        _background = QPixmap(r.size() * devicePixelRatioF());
        _background.setDevicePixelRatio(devicePixelRatioF());
        _background.fill(palette().color(QPalette::Window));
        if (parentWidget())
            parentWidget()->render(&_background, QPoint(), QRegion(geometry()),
                                   QWidget::DrawWindowBackground);
        _frames.clear();
    }

    // Only the gradients move between frames. The glyphs are shaped and
    // rasterised again only when the banner's size changes: doing that at
    // every frame costs more than the rest of the idle window together.
    if (!_masks_fit()) {
        _title_mask = make_text_mask(
            centred_text_path(
                title_rect_for(r, pm),
                banner_font({QStringLiteral("Pretendard"), QStringLiteral("Segoe UI")}, 24, QFont::ExtraBold),
                text),
            devicePixelRatioF());
        _version_mask =
            make_text_mask(centred_text_path(version_rect_for(r),
                                             banner_font({QStringLiteral("Pretendard")}, 15, QFont::Bold),
                                             QStringLiteral("Ver ") + APP_VERSION),
                           devicePixelRatioF());
        _masks_size = r.size();
        _masks_ratio = devicePixelRatioF();
        _texts = QRegion(QRect(_title_mask.origin, _title_mask.image.deviceIndependentSize().toSize())) +
                 QRect(_version_mask.origin, _version_mask.image.deviceIndependentSize().toSize());
        _frames.clear();
    }

    // The animation's phases repeat every 125 steps: each step's texts are
    // composed once and then copied, which is what a frame costs after the
    // first round. A phase between steps (set by hand) is painted as it is.
    const Frame* frame = _cached_frame();
    QPainter painter(this);
    if (!frame || !(event->region() - _texts_region()).isEmpty()) {
        painter.drawPixmap(0, 0, _background);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!pm.isNull())
            painter.drawPixmap(20, int(r.center().y() - pm.deviceIndependentSize().height() / 2.0), pm);
    }
    if (frame) {
        painter.drawImage(_title_mask.origin, frame->title);
        painter.drawImage(_version_mask.origin, frame->version);
        return;
    }
    const auto [title_gradient, version_gradient] = _gradients();
    draw_through_mask(painter, _title_mask, title_gradient, _title_frame);
    draw_through_mask(painter, _version_mask, version_gradient, _version_frame);
}

} // namespace kivo
