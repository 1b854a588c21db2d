#pragma once

#include <QStringList>

class QPushButton;

namespace kivo {

// Colour emoji faces by the names that the platforms install them under.
inline const QStringList COLOUR_EMOJI_FAMILIES{
    QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji"), QStringLiteral("Segoe UI Emoji"),
    QStringLiteral("Twemoji"), QStringLiteral("JoyPixels")};

// The families for texts that start with a pictograph: text_families, then the face the
// toolkit picks for them, then every installed colour emoji face. Characters a family
// lacks are looked for in the next one on the list before anywhere else, so the picked
// face has to stand before the emoji faces: they carry digits and spaces too. Without a
// colour face on the list the toolkit would take pictographs from whichever symbol font
// the system offers first, in one colour and often with a taller line.
QStringList pictograph_button_families(const QStringList& text_families);

// Fixes a button's height at what its style gives the text without its pictograph, so
// that no installed font can make the button taller. Buttons with a fixed height already
// are left as they are.
void hold_height_without_pictograph(QPushButton* button);

} // namespace kivo
