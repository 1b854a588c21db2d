/*
 * Skips the leading symbols of a button's text, one code point at a time, and uses what remains as
 * its accessible name.
 */
#include "app/button_text.h"

#include <QPushButton>

namespace kivo {

namespace {

// Symbols and the joiners and variation selectors that shape them into one pictograph.
bool is_pictograph_part(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Symbol_Other || category == QChar::Symbol_Math || c == 0xFE0F || c == 0x200D;
}

} // namespace

QString text_without_pictograph(const QString& text) {
    qsizetype at = 0;
    while (at < text.size()) {
        // U+1F4BE takes two UTF-16 units, so it is judged as one code point and skipped by 2.
        const bool pair =
            at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate();
        const char32_t c =
            pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
        if (!is_pictograph_part(c))
            break;
        at += pair ? 2 : 1;
    }
    return at == 0 ? text : text.mid(at).simplified();
}

void set_button_text(QPushButton* button, const QString& text) {
    button->setText(text);
    const QString name = text_without_pictograph(text);
    // An empty name makes the toolkit use the text and clears a name set for an earlier text.
    button->setAccessibleName(name == text ? QString() : name);
}

} // namespace kivo
