#pragma once

#include <QString>

class QPushButton;

namespace kivo {

// A button text without the pictograph it starts with, as assistive tools should read it:
// "⏸️ Stop" gives "Stop", "● REC ON  00:02" gives "REC ON 00:02". A text that starts with a
// letter or digit comes back unchanged.
QString text_without_pictograph(const QString& text);

// Sets a button's text and names it for assistive tools: by the text without its
// pictograph, or, for a text without one, by the text itself as the toolkit does.
void set_button_text(QPushButton* button, const QString& text);

} // namespace kivo
