/*
 * Draws the arrow and tick pictures of the window's controls and builds the Qt style sheet that
 * refers to them. The pictures go to a folder at scales 1 to ARROW_MAX_SCALE; the sheet meets them
 * again only as paths in StyleInputs, which style_sheet_url turns into url() values.
 * window_style_rules puts these, the palette colours and the font families into an ordered list of
 * rules, and window_style_sheet joins the list into one text. Nothing here checks that the named
 * pictures exist, so they have to be written to the same paths before Qt loads the sheet.
 */
#include "app/window_style.h"

#include "app/constants.h"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

namespace kivo {

// The corner points are given in 12 x 8 units whatever the scale, and stay at least 1 unit inside
// the edge, so that antialiasing has room and no corner is cut off. The sheet gives the arrows the
// same 12px by 8px, so a change of this size belongs in both places.
QImage arrow_image(bool down, int scale) {
    QImage image(12 * scale, 8 * scale, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the ground has to be cleared before anything is
    // drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the units to pixels: at scale 2 the picture is 24 x 16, and the down arrow's tip at (6,
    // 7) lands at (12, 14).
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#4a9eff")));
    const QPolygonF triangle = down ? QPolygonF{{6, 7}, {1, 2}, {11, 2}} : QPolygonF{{6, 1}, {1, 6}, {11, 6}};
    painter.drawPolygon(triangle);
    // The return value is made before the local painter would be destroyed, so the painting is
    // closed by hand first.
    painter.end();
    return image;
}

QString arrow_file_at_scale(const QString& file, int scale) {
    if (scale == 1)
        return file;
    QString scaled = file;
    return scaled.insert(file.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
}

void write_arrow_images(const QString& folder) {
    const QDir dir(folder);
    // save() creates no folders, so the folder has to exist already; without it each save fails
    // and its result is dropped.
    for (int scale = 1; scale <= ARROW_MAX_SCALE; ++scale) {
        arrow_image(true, scale).save(dir.filePath(arrow_file_at_scale(ARROW_DOWN_FILE, scale)), "PNG");
        arrow_image(false, scale).save(dir.filePath(arrow_file_at_scale(ARROW_UP_FILE, scale)), "PNG");
    }
}

QImage check_image(int scale) {
    QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF{{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}});
    painter.end();
    return image;
}

void write_check_images(const QString& folder) {
    const QDir dir(folder);
    for (int scale = 1; scale <= ARROW_MAX_SCALE; ++scale)
        check_image(scale).save(dir.filePath(arrow_file_at_scale(CHECK_FILE, scale)), "PNG");
}

namespace {
// Qt reads an unquoted url( ) as the concatenated raw text of whatever CSS tokens it
// holds, so only characters that always tokenise harmlessly qualify: %, &, #, ?, braces,
// brackets, quotes, parentheses, spaces, Latin-1 letters and "/*" all break it.
bool fits_unquoted_url(QChar c) {
    // Compares code units by hand, as QChar::isLetter() would also accept letters outside ASCII.
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    // The asterisk is not listed, so a slash can be allowed without a comment opening getting
    // through. The colon lets a drive letter such as C: pass.
    return QStringView(u"/.-_:~").contains(c);
}
} // namespace

// The characters of the path decide the form: C:\Tools\check.png gives url(C:/Tools/check.png),
// while C:\My Tools\check.png holds a space and gives url("C:/My Tools/check.png"). An empty path
// has no character that fails the check and gives url().
QString style_sheet_url(const QString& path) {
    QString slashed = path;
    slashed.replace(u'\\', u'/');
    if (std::all_of(slashed.cbegin(), slashed.cend(), fits_unquoted_url))
        return QStringLiteral("url(%1)").arg(slashed);
    // A quoted url( ) is one string token. Its escapes are a backslash before the
    // character itself; hexadecimal escapes would not do, as Qt expands them before it
    // tokenises, so \22 would end the string early. Backslashes are gone by now.
    QString quoted;
    quoted.reserve(slashed.size() + 8);
    for (const QChar c : slashed) {
        // Control characters, a line break among them, get the backslash too. Spaces, parentheses,
        // % and non-ASCII letters go in as they are, because inside a string token they carry no
        // special meaning.
        if (c == u'"' || c.unicode() < 0x20)
            quoted += u'\\';
        quoted += c;
    }
    return QStringLiteral("url(\"%1\")").arg(quoted);
}

// Between selectors of equal weight the later rule wins, property by property. QWidget comes first
// because it matches the other widgets too; placed later, its transparent background would undo
// that of rules such as QLineEdit's. The :focus rules of the combo and spin boxes follow their
// :hover rules, so a focused box keeps its focus border under the pointer. The second rule for the
// checked indicator adds only the tick and leaves the fill and border of the first standing.
QList<StyleRule> window_style_rules(const StyleInputs& inputs) {
    const QString down_url = style_sheet_url(inputs.down_arrow_path);
    const QString up_url = style_sheet_url(inputs.up_arrow_path);
    const QString check_url = style_sheet_url(inputs.check_path);
    const QStringList& button_families =
        inputs.button_families.isEmpty() ? WINDOW_FONT_FAMILIES : inputs.button_families;
    // Looks a colour up in the palette by its key. Other colours stand in the rules as fixed hex
    // values, such as #4a9eff or #d0e7ff, and do not follow a change of the palette; #4a9eff is
    // also the fill in arrow_image.
    const auto p = [](const char* key) { return palette_colour(QString::fromLatin1(key)); };
    // Runs straight down the box: x stays 0 while y goes from 0 to 1, so top colours the upper
    // edge and bottom the lower one.
    const auto gradient = [](const QString& top, const QString& bottom) {
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
            .arg(top, bottom);
    };

    // Some numbers depend on each other. The combo box's right padding of 30px holds its
    // drop-down, 20px wide with a 5px margin; the spin box's 25px clears its 18px buttons. The
    // scroll bar's radii are half the widths, 7px of 14px and 5px of 10px, which makes the ends
    // round. A name after # is a widget's object name; after a change of that name the widget has
    // to be polished again to take its new look. The last rule sets the font family alone, and the
    // heavier # rules, which name none, leave it in force.
    return {
        {QStringLiteral("QWidget"),
         QStringLiteral("color: %1; font-family: %2; font-size: 14px; background: transparent")
             .arg(p("txt"), WINDOW_FONT_FAMILIES.join(QStringLiteral(", ")))},
        {QStringLiteral("QPushButton#primary"),
         QStringLiteral("border-radius: 14px; padding: 10px 20px; font-weight: 800; font-size: 15px; "
                        "color: #fff; background: %1; border: none")
             .arg(gradient(p("blue_light"), p("blue_dark")))},
        {QStringLiteral("QPushButton#primary:hover"),
         QStringLiteral("background: %1").arg(gradient(p("blue_accent"), p("blue_main")))},
        {QStringLiteral("QPushButton#ghost"),
         QStringLiteral("background: #ffffff; border: 2px solid #d0e7ff; border-radius: 10px; "
                        "padding: 6px 14px; color: %1; font-weight: 700")
             .arg(p("txt_sub"))},
        {QStringLiteral("QPushButton#ghost:hover"),
         QStringLiteral("color: %1; border: 2px solid %2; background: #f0f8ff")
             .arg(p("blue_dark"), p("blue_main"))},
        {QStringLiteral("QPushButton#save"),
         QStringLiteral("background: #e8f9ff; border: 2px solid #4a9eff; border-radius: 10px; "
                        "padding: 6px 14px; color: %1; font-weight: 700")
             .arg(p("blue_dark"))},
        {QStringLiteral("QPushButton#save:hover"), QStringLiteral("background: #d4edff")},
        {QStringLiteral("QPushButton#stop_on"),
         QStringLiteral("background: #fff4e6; border: 2px solid #ff9800; border-radius: 10px; "
                        "padding: 6px 14px; color: #e65100; font-weight: 800")},
        {QStringLiteral("QPushButton#stop_on:hover"), QStringLiteral("background: #ffe0b2")},
        {QStringLiteral("QPushButton#stop_off"),
         QStringLiteral("background: #ffffff; border: 2px solid #d0e7ff; border-radius: 10px; "
                        "padding: 6px 14px; color: %1; font-weight: 700")
             .arg(p("txt_sub"))},
        {QStringLiteral("QPushButton#stop_off:hover"), QStringLiteral("border: 2px solid #4a9eff")},
        {QStringLiteral("QPushButton#conn_on"),
         QStringLiteral("border-radius: 14px; padding: 9px 18px; font-weight: 800; color: #fff; "
                        "background: %1; border: none")
             .arg(gradient(p("success"), p("success_hover")))},
        {QStringLiteral("QPushButton#conn_on:hover"),
         QStringLiteral("background: %1").arg(gradient(QStringLiteral("#00e060"), p("success")))},
        {QStringLiteral("QPushButton#conn_off"),
         QStringLiteral("border-radius: 14px; padding: 9px 18px; font-weight: 800; background: #f0f8ff; "
                        "color: %1; border: 2px solid #b3d9ff")
             .arg(p("blue_dark"))},
        {QStringLiteral("QPushButton#conn_off:hover"),
         QStringLiteral("border: 2px solid %1; background: #e8f4ff").arg(p("blue_main"))},
        // The REC looks keep a little room between their text and their border.
        {QStringLiteral("QPushButton#rec_on"),
         QStringLiteral("background: #ffe8e8; border: 2px solid %1; color: %2; font-weight: 800; "
                        "border-radius: 10px; padding: 0px 10px")
             .arg(p("danger"), p("danger"))},
        {QStringLiteral("QPushButton#rec_on:hover"), QStringLiteral("background: #ffd4d4")},
        {QStringLiteral("QPushButton#rec_off"),
         QStringLiteral("background: #ffffff; border: 2px solid #d0d0d0; color: #888; font-weight: 700; "
                        "border-radius: 10px; padding: 0px 10px")},
        {QStringLiteral("QPushButton#rec_off:hover"), QStringLiteral("border: 2px solid #aaa; color: #666")},
        {QStringLiteral("QLineEdit"),
         QStringLiteral("background: #ffffff; border: 2px solid #d0e7ff; border-radius: 12px; "
                        "padding: 8px 12px; font-size: 14px")},
        {QStringLiteral("QLineEdit:focus"), QStringLiteral("border: 2px solid %1").arg(p("blue_main"))},
        {QStringLiteral("QTextEdit"),
         QStringLiteral("background: #ffffff; border: 2px solid #d0e7ff; border-radius: 14px; "
                        "font-family: Consolas, Menlo, monospace; color: %1; padding: 8px")
             .arg(p("txt"))},
        // The popup's items are drawn as menu items of the combo box itself, and without a
        // selection colour of its own the combo box hands its background gradient on as
        // their highlight, which Fusion paints black. The selection colours keep them
        // #e3f2ff with dark text, as the popup list's own rule says.
        {QStringLiteral("QComboBox"),
         QStringLiteral("background: %1; color: #1a1f2b; border: 2px solid #b3d9ff; border-radius: 12px; "
                        "padding: 6px 30px 6px 12px; font-weight: 600; "
                        "selection-background-color: #e3f2ff; selection-color: #1a1f2b")
             .arg(gradient(QStringLiteral("#ffffff"), QStringLiteral("#f8fcff")))},
        {QStringLiteral("QComboBox:hover"), QStringLiteral("border: 2px solid #4a9eff")},
        {QStringLiteral("QComboBox::drop-down"),
         QStringLiteral("subcontrol-origin: padding; subcontrol-position: center right; width: 20px; "
                        "border: none; margin-right: 5px")},
        {QStringLiteral("QComboBox::down-arrow"),
         QStringLiteral("image: %1; width: 12px; height: 8px").arg(down_url)},
        {QStringLiteral("QComboBox QAbstractItemView"),
         QStringLiteral("background: #ffffff; color: #1a1f2b; selection-background-color: #e3f2ff; "
                        "selection-color: #1a1f2b; border: 2px solid #4a9eff; border-radius: 12px; "
                        "outline: 0; padding: 4px")},
        {QStringLiteral("QCheckBox"),
         QStringLiteral("color: %1; font-weight: 700; spacing: 8px").arg(p("txt_sub"))},
        {QStringLiteral("QCheckBox::indicator"),
         QStringLiteral("width: 20px; height: 20px; border-radius: 5px; border: 2px solid #b3d9ff; "
                        "background: #ffffff")},
        {QStringLiteral("QCheckBox::indicator:hover"),
         QStringLiteral("border: 2px solid %1").arg(p("blue_main"))},
        {QStringLiteral("QCheckBox::indicator:checked"),
         QStringLiteral("background: %1; border: 2px solid %2").arg(p("blue_main"), p("blue_dark"))},
        {QStringLiteral("QSpinBox"),
         QStringLiteral("background: %1; border: 2px solid #b3d9ff; border-radius: 10px; "
                        "padding: 5px 25px 5px 10px; font-weight: 600")
             .arg(gradient(QStringLiteral("#ffffff"), QStringLiteral("#f8fcff")))},
        {QStringLiteral("QSpinBox:hover"), QStringLiteral("border: 2px solid %1").arg(p("blue_main"))},
        {QStringLiteral("QSpinBox::up-button"),
         QStringLiteral(
             "subcontrol-origin: border; subcontrol-position: top right; width: 18px; height: 14px; "
             "border: none; border-top-right-radius: 8px; background: transparent")},
        {QStringLiteral("QSpinBox::down-button"),
         QStringLiteral(
             "subcontrol-origin: border; subcontrol-position: bottom right; width: 18px; "
             "height: 14px; border: none; border-bottom-right-radius: 8px; background: transparent")},
        {QStringLiteral("QSpinBox::up-arrow"),
         QStringLiteral("image: %1; width: 12px; height: 8px").arg(up_url)},
        {QStringLiteral("QSpinBox::down-arrow"),
         QStringLiteral("image: %1; width: 12px; height: 8px").arg(down_url)},
        // Keyboard focus: the boxed controls take the command field's focus border; buttons
        // and the check box drop the platform's faint dotted rectangle, as the window rings
        // them instead (FocusRing).
        {QStringLiteral("QComboBox:focus"), QStringLiteral("border: 2px solid %1").arg(p("blue_main"))},
        {QStringLiteral("QSpinBox:focus"), QStringLiteral("border: 2px solid %1").arg(p("blue_main"))},
        {QStringLiteral("QTextEdit:focus"), QStringLiteral("border: 2px solid %1").arg(p("blue_main"))},
        {QStringLiteral("QPushButton:focus, QCheckBox:focus"), QStringLiteral("outline: none")},
        // A tick on the checked box's fill: its state shows by shape, not by colour alone.
        {QStringLiteral("QCheckBox::indicator:checked"), QStringLiteral("image: %1").arg(check_url)},
        // Scroll bars a user can see and grab: a pale blue track, a blue handle 10 px wide
        // that darkens under the pointer and while dragged, and no arrow buttons.
        {QStringLiteral("QScrollBar:vertical"),
         QStringLiteral("background: #eaf4ff; width: 14px; margin: 0px; border: none; border-radius: 7px")},
        {QStringLiteral("QScrollBar:horizontal"),
         QStringLiteral("background: #eaf4ff; height: 14px; margin: 0px; border: none; border-radius: 7px")},
        {QStringLiteral("QScrollBar::handle:vertical"),
         QStringLiteral("background: #9ccfff; min-height: 36px; margin: 2px; border-radius: 5px")},
        {QStringLiteral("QScrollBar::handle:horizontal"),
         QStringLiteral("background: #9ccfff; min-width: 36px; margin: 2px; border-radius: 5px")},
        {QStringLiteral("QScrollBar::handle:hover"), QStringLiteral("background: %1").arg(p("blue_main"))},
        {QStringLiteral("QScrollBar::handle:pressed"), QStringLiteral("background: %1").arg(p("blue_dark"))},
        {QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
         QStringLiteral("width: 0px; height: 0px; border: none; background: none")},
        {QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"), QStringLiteral("background: none")},
        // The button texts start with pictographs: their families name a colour emoji face
        // after the text's own, so that the pictographs keep one look and the line height.
        {QStringLiteral("QPushButton"),
         QStringLiteral("font-family: %1").arg(button_families.join(QStringLiteral(", ")))},
    };
}

// The save button's hover rule, for example, becomes "QPushButton#save:hover { background:
// #d4edff; }". The closing semicolon is added here, which is why the declarations in the list end
// without one.
QString window_style_sheet(const StyleInputs& inputs) {
    QString sheet;
    // arg() with two strings fills both places in one pass, so a % followed by a digit inside a
    // path stays as it is.
    for (const StyleRule& rule : window_style_rules(inputs))
        sheet += QStringLiteral("%1 { %2; }\n").arg(rule.selector, rule.declarations);
    return sheet;
}

} // namespace kivo
