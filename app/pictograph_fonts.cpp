/*
 * Keeps button texts that start with a pictograph in shape, by ordering the font families and by
 * pinning the button's height.
 */
#include "app/pictograph_fonts.h"

#include "app/button_text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>

namespace kivo {

QStringList pictograph_button_families(const QStringList& text_families) {
    QFont text_font;
    text_font.setFamilies(text_families);
    // QFontInfo tells the face really picked, which may be none of the families asked for.
    QStringList added{QFontInfo(text_font).family()};
    for (const QString& emoji : COLOUR_EMOJI_FAMILIES)
        if (QFontDatabase::hasFamily(emoji))
            added << emoji;
    // In front of a generic name such as sans-serif, which names no face of its own.
    QStringList families = text_families;
    // With A, sans-serif as input, B picked and Noto Color Emoji installed, the result is A, B,
    // Noto Color Emoji, sans-serif.
    qsizetype at = families.indexOf(QStringLiteral("sans-serif"));
    if (at < 0)
        at = families.size();
    for (const QString& family : std::as_const(added))
        if (!family.isEmpty() && !families.contains(family))
            families.insert(at++, family);
    return families;
}

void hold_height_without_pictograph(QPushButton* button) {
    if (button->minimumHeight() == button->maximumHeight())
        return;
    const QString text = button->text();
    const QString plain = text_without_pictograph(text);
    if (plain == text)
        return;
    // The size hint follows the current text, so the plain text is put in just for measuring.
    button->setText(plain);
    const int height = button->sizeHint().height();
    button->setText(text);
    button->setFixedHeight(height);
}

} // namespace kivo
