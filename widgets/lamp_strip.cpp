/*
 * Draws a row of lamps with captions from a list of states that may be absent. A change of states
 * refreshes both the spoken description and the picture. Measuring and painting share one font and
 * the same spacing constants, so the size hint matches what is drawn.
 */
#include "widgets/lamp_strip.h"

#include <QFontMetrics>
#include <QPainter>

namespace kivo {

namespace {

constexpr int LAMP = 9;         // the lamp's diameter
constexpr int LAMP_TO_TEXT = 5; // between a lamp and its caption
constexpr int BETWEEN = 12;     // between one caption and the next lamp

const QColor LIT("#00c853");
const QColor DARK("#bbb");
const QColor UNKNOWN("#dde5ef");
const QColor CAPTION("#4a5f7f");
const QColor CAPTION_UNKNOWN("#a9b6c8");

} // namespace

LampStrip::LampStrip(const QStringList& captions, QWidget* parent) : QWidget(parent), _captions(captions) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _describe();
}

void LampStrip::set_states(const std::optional<QList<bool>>& states) {
    // Equal states cause neither a repaint nor a new description.
    if (states == _states)
        return;
    _states = states;
    _describe();
    update();
}

QFont LampStrip::_caption_font() const {
    QFont caption = font();
    caption.setPixelSize(12);
    caption.setWeight(QFont::Bold);
    return caption;
}

QSize LampStrip::sizeHint() const {
    const QFontMetrics metrics(_caption_font());
    int width = 0;
    for (const QString& caption : _captions)
        width += LAMP + LAMP_TO_TEXT + metrics.horizontalAdvance(caption) + BETWEEN;
    // The last caption has no gap after it: text widths 20 and 30 give 46 + 56 - 12 = 90. Without
    // captions the sum is -12, hence the floor at 0.
    return {std::max(0, width - BETWEEN), std::max(LAMP, metrics.height())};
}

void LampStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont caption_font = _caption_font();
    const QFontMetrics metrics(caption_font);
    painter.setFont(caption_font);
    int x = 0;
    for (qsizetype i = 0; i < _captions.size(); ++i) {
        // A caption past the end of a short list counts as unknown; this test also guards both
        // uses of at(i).
        const bool known = _states && i < _states->size();
        painter.setPen(Qt::NoPen);
        painter.setBrush(!known ? UNKNOWN : _states->at(i) ? LIT : DARK);
        painter.drawEllipse(QRectF(x, (height() - LAMP) / 2.0, LAMP, LAMP));
        x += LAMP + LAMP_TO_TEXT;
        painter.setPen(known ? CAPTION : CAPTION_UNKNOWN);
        const int text_width = metrics.horizontalAdvance(_captions[i]);
        painter.drawText(QRect(x, 0, text_width, height()), Qt::AlignLeft | Qt::AlignVCenter, _captions[i]);
        x += text_width + BETWEEN;
    }
}

void LampStrip::_describe() {
    if (!_states) {
        setAccessibleDescription(QStringLiteral("not known"));
        return;
    }
    QStringList words;
    // Captions without a state are left out, and surplus states are ignored: A, B, C with {true,
    // false} reads "A on, B off".
    for (qsizetype i = 0; i < _captions.size() && i < _states->size(); ++i)
        words << _captions[i] + (_states->at(i) ? QStringLiteral(" on") : QStringLiteral(" off"));
    setAccessibleDescription(words.join(QStringLiteral(", ")));
}

} // namespace kivo
