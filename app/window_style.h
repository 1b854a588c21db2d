#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivo {

inline const QString ARROW_DOWN_FILE = QStringLiteral("arrow_down.png");
inline const QString ARROW_UP_FILE = QStringLiteral("arrow_up.png");
inline const QString CHECK_FILE = QStringLiteral("check.png");

// The 12 x 8 arrow pictures that the combo boxes and the spin box show in place of the
// platform's arrows: one antialiased #4a9eff triangle on a transparent ground. At a scale
// above 1 the same triangle is drawn on a picture that many times larger, for screens
// with that many device pixels to a pixel.
QImage arrow_image(bool down, int scale = 1);

// The largest scale written beside each arrow picture. Qt picks the "@2x" or "@3x" file
// next to an image the sheet names when the screen's pixel ratio calls for it, so the
// arrows stay sharp at 125 % to 300 %.
inline constexpr int ARROW_MAX_SCALE = 3;

// The name of an arrow file at a scale: "arrow_down.png", "arrow_down@2x.png", ...
QString arrow_file_at_scale(const QString& file, int scale);

// Writes arrow_down.png and arrow_up.png into folder, with their "@2x" and "@3x" variants,
// replacing older files. Best effort: a failed save is not reported, the sheet names the
// paths all the same.
void write_arrow_images(const QString& folder);

// The 16 x 16 tick that the checked Auto-Scroll box shows on its blue fill, so that its
// state shows in its shape and not in its colour alone: a white, antialiased check mark on
// a transparent ground. At a scale above 1, drawn that many times larger, as the arrows.
QImage check_image(int scale = 1);

// Writes check.png into folder, with its "@2x" and "@3x" variants; best effort, as the arrows.
void write_check_images(const QString& folder);

// A file path as a style-sheet url(): backslashes become forward slashes, and the path
// goes in unquoted, url(C:/Tools/KivoFiles/arrow_down.png). A path with characters that
// Qt's scanner does not take unquoted (spaces, quotes, parentheses, %, non-ASCII letters
// and the like) goes in as a quoted string with its double quotes escaped instead.
QString style_sheet_url(const QString& path);

// The families every widget's text asks for, most wanted first; none is shipped.
inline const QStringList WINDOW_FONT_FAMILIES{QStringLiteral("Pretendard"), QStringLiteral("Segoe UI"),
                                              QStringLiteral("Apple SD Gothic Neo"),
                                              QStringLiteral("sans-serif")};

// What the window style sheet takes from outside: the paths of its pictures and the font
// families of the buttons, whose texts start with pictographs.
struct StyleInputs {
    QString down_arrow_path;
    QString up_arrow_path;
    QString check_path;
    // Empty: the buttons ask for WINDOW_FONT_FAMILIES as every other widget does.
    QStringList button_families;
};

// One rule of the window style sheet.
struct StyleRule {
    QString selector;
    QString declarations;
};

// The window style sheet rule by rule, in the order in which they must appear.
QList<StyleRule> window_style_rules(const StyleInputs& inputs);

// The window style sheet text: every rule of window_style_rules, one per line.
QString window_style_sheet(const StyleInputs& inputs);

} // namespace kivo
