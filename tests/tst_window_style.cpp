/*
 * Tests the arrow pictures, the url() text for their paths and the style sheet that joins the two.
 * The earlier tests take one stage each: they read the written PNG files back pixel by pixel, and
 * compare the rule list and url() text with exact strings. The last test runs the whole chain,
 * writing pictures into an oddly named folder, styling real widgets with the sheet and counting
 * arrow-coloured pixels in what they paint. Tests that need files make their own temporary folder,
 * so none depends on what another wrote.
 */
#include "app/constants.h"
#include "app/window_style.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kivo;

namespace {
// qRgb sets alpha to 255, and pixel() also reports 255 for the RGB32 shots taken below, so whole
// values can be compared. The match is exact: an edge pixel blended with the background does not
// count.
const QRgb ARROW_BLUE = qRgb(0x4a, 0x9e, 0xff);

// The area must lie inside the image, because pixel() has no meaningful value for a point outside
// it.
int count_arrow_blue(const QImage& image, const QRect& area) {
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <=. An area
    // 30 wide starting at x = 120 ends at 149.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == ARROW_BLUE)
                ++count;
    return count;
}
} // namespace

// The arrow pictures, the url() form of their paths and the window sheet built from them.
class TestWindowStyle : public QObject {
    Q_OBJECT

private slots:
    void arrow_images_are_written_with_their_triangles();
    void arrow_images_have_sharper_variants();
    void arrow_images_replace_older_files();
    void sheet_has_all_rules_in_order();
    void sheet_takes_palette_colours();
    // Qt Test pairs a slot with the one of the same name plus _data: that one fills a table, then
    // the slot runs once for each row and fetches its values by column name.
    void url_form_data();
    void url_form();
    void arrows_render_from_awkward_folders_data();
    void arrows_render_from_awkward_folders();
};

void TestWindowStyle::arrow_images_are_written_with_their_triangles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    write_arrow_images(dir.path());

    // A file that is absent or unreadable gives a null image of size 0 x 0. The size checks then
    // end the test before a pixel is read.
    const QImage down(QDir(dir.path()).filePath(QStringLiteral("arrow_down.png")), "PNG");
    const QImage up(QDir(dir.path()).filePath(QStringLiteral("arrow_up.png")), "PNG");
    QCOMPARE(down.size(), QSize(12, 8));
    QCOMPARE(up.size(), QSize(12, 8));
    QVERIFY(down.hasAlphaChannel());

    // Inside each triangle: the solid fill; outside: nothing at all.
    QCOMPARE(down.pixel(6, 3), qRgba(0x4a, 0x9e, 0xff, 255));
    // The up arrow is sampled at the mirrored row: of the 8 rows 0 to 7, row 3 of the down arrow
    // matches row 7 - 3 = 4 here.
    QCOMPARE(up.pixel(6, 4), qRgba(0x4a, 0x9e, 0xff, 255));
    for (const QPoint corner : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 7), QPoint(11, 7)}) {
        QCOMPARE(qAlpha(down.pixel(corner)), 0);
        QCOMPARE(qAlpha(up.pixel(corner)), 0);
    }
    // The points face opposite ways: the down arrow is empty above its base line,
    // the up arrow below its base line.
    QCOMPARE(qAlpha(down.pixel(6, 0)), 0);
    // Row 5 is well inside the down triangle; its mirror, row 7 - 5 = 2, is inside the up
    // triangle.
    QCOMPARE(qAlpha(down.pixel(6, 5)), 255);
    QCOMPARE(qAlpha(up.pixel(6, 7)), 0);
    QCOMPARE(qAlpha(up.pixel(6, 2)), 255);
    // Antialiased slanted edges leave partly covered pixels.
    bool partial = false;
    // One pixel with alpha strictly between 0 and 255 is enough. A jagged triangle made only of
    // empty and solid pixels would pass the checks above but not this one.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            partial = partial || (qAlpha(down.pixel(x, y)) > 0 && qAlpha(down.pixel(x, y)) < 255);
    QVERIFY(partial);
}

void TestWindowStyle::arrow_images_have_sharper_variants() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    write_arrow_images(dir.path());

    for (int scale = 2; scale <= 3; ++scale) {
        for (const bool down : {true, false}) {
            const QString name = arrow_file_at_scale(down ? ARROW_DOWN_FILE : ARROW_UP_FILE, scale);
            QCOMPARE(name, QStringLiteral("arrow_%1@%2x.png").arg(down ? "down" : "up").arg(scale));
            const QImage image(QDir(dir.path()).filePath(name), "PNG");
            QCOMPARE(image.size(), QSize(12, 8) * scale);
            // The sample point grows with the picture: at scale 3 the up arrow is read at (18, 12)
            // in a 36 x 24 image.
            QCOMPARE(image.pixel(6 * scale, (down ? 3 : 4) * scale), qRgba(0x4a, 0x9e, 0xff, 255));
            // The same triangle drawn at that scale: each block of scale x scale pixels
            // covers about as much as the matching pixel of the 12 x 8 picture.
            const QImage plain = arrow_image(down);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 12; ++x) {
                    // Sums the alpha of the block that matches one plain pixel, then averages it.
                    // At scale 2, two solid and two empty pixels give 510 / 4 = 127, rounded down.
                    int coverage = 0;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            coverage += qAlpha(image.pixel(x * scale + dx, y * scale + dy));
                    coverage /= scale * scale;
                    // The tolerance of 40 out of 255 leaves room for antialiasing that rounds
                    // differently at each scale, while a shifted or misshapen triangle exceeds it
                    // along its edges.
                    QVERIFY2(
                        std::abs(coverage - qAlpha(plain.pixel(x, y))) <= 40,
                        qPrintable(QStringLiteral("%1@%2x at %3,%4").arg(name).arg(scale).arg(x).arg(y)));
                }
        }
    }
}

void TestWindowStyle::arrow_images_replace_older_files() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString down_path = QDir(dir.path()).filePath(QStringLiteral("arrow_down.png"));
    {
        // The inner block closes the file at its end, so the stale bytes are on disk and the
        // handle is gone before the pictures are written over it.
        QFile stale(down_path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("not a picture");
    }
    write_arrow_images(dir.path());
    // The stale text cannot load as a picture, so the right size shows that the file was really
    // replaced.
    QCOMPARE(QImage(down_path, "PNG").size(), QSize(12, 8));
}

void TestWindowStyle::sheet_has_all_rules_in_order() {
    // Order matters because of two equally specific rules that set the same property, the later
    // one wins. The position in this list is also the index used into the rule list below.
    // QCheckBox::indicator:checked stands here twice, at 30 and 41: the first sets colours, the
    // second the check picture.
    const QStringList expected{
        "QWidget",
        "QPushButton#primary",
        "QPushButton#primary:hover",
        "QPushButton#ghost",
        "QPushButton#ghost:hover",
        "QPushButton#save",
        "QPushButton#save:hover",
        "QPushButton#stop_on",
        "QPushButton#stop_on:hover",
        "QPushButton#stop_off",
        "QPushButton#stop_off:hover",
        "QPushButton#conn_on",
        "QPushButton#conn_on:hover",
        "QPushButton#conn_off",
        "QPushButton#conn_off:hover",
        "QPushButton#rec_on",
        "QPushButton#rec_on:hover",
        "QPushButton#rec_off",
        "QPushButton#rec_off:hover",
        "QLineEdit",
        "QLineEdit:focus",
        "QTextEdit",
        "QComboBox",
        "QComboBox:hover",
        "QComboBox::drop-down",
        "QComboBox::down-arrow",
        "QComboBox QAbstractItemView",
        "QCheckBox",
        "QCheckBox::indicator",
        "QCheckBox::indicator:hover",
        "QCheckBox::indicator:checked",
        "QSpinBox",
        "QSpinBox:hover",
        "QSpinBox::up-button",
        "QSpinBox::down-button",
        "QSpinBox::up-arrow",
        "QSpinBox::down-arrow",
        "QComboBox:focus",
        "QSpinBox:focus",
        "QTextEdit:focus",
        "QPushButton:focus, QCheckBox:focus",
        "QCheckBox::indicator:checked",
        "QScrollBar:vertical",
        "QScrollBar:horizontal",
        "QScrollBar::handle:vertical",
        "QScrollBar::handle:horizontal",
        "QScrollBar::handle:hover",
        "QScrollBar::handle:pressed",
        "QScrollBar::add-line, QScrollBar::sub-line",
        "QScrollBar::add-page, QScrollBar::sub-page",
        "QPushButton",
    };
    // Windows paths are used on every platform; they are only turned into text here, and no file
    // is opened.
    const QString down = QStringLiteral("C:\\Tools\\KivoFiles\\arrow_down.png");
    const QString up = QStringLiteral("C:\\Tools\\KivoFiles\\arrow_up.png");
    const QString check = QStringLiteral("C:\\Tools\\KivoFiles\\check.png");

    // The selectors as the text carries them, read back from the sheet itself.
    const QString sheet = window_style_sheet({down, up, check});
    QStringList selectors;
    // Captures the text before each brace pair as the selector. This relies on no value containing
    // a brace, which holds for these three paths but would not for a folder such as Kivo;Files{1}.
    const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    for (auto it = rule.globalMatch(sheet); it.hasNext();)
        selectors << it.next().captured(1).trimmed();
    QCOMPARE(selectors, expected);

    const QList<StyleRule> rules = window_style_rules({down, up, check});
    // Checked before the fixed indexes below, since a failed comparison leaves the test and so
    // keeps them within the list.
    QCOMPARE(rules.size(), 51);
    QCOMPARE(rules[41].declarations, QStringLiteral("image: url(C:/Tools/KivoFiles/check.png)"));
    QCOMPARE(rules[25].declarations,
             QStringLiteral("image: url(C:/Tools/KivoFiles/arrow_down.png); width: 12px; height: 8px"));
    QCOMPARE(rules[35].declarations,
             QStringLiteral("image: url(C:/Tools/KivoFiles/arrow_up.png); width: 12px; height: 8px"));
    // The spin box's down arrow shares the picture and size of the combo box's arrow.
    QCOMPARE(rules[36].declarations, rules[25].declarations);
    // In a style sheet a backslash starts an escape, so the separators must have become forward
    // slashes.
    QVERIFY(!sheet.contains(u'\\'));
}

void TestWindowStyle::sheet_takes_palette_colours() {
    // The picture paths do not matter to the rules compared here; they only fill the three places.
    const QList<StyleRule> rules =
        window_style_rules({QStringLiteral("/d.png"), QStringLiteral("/u.png"), QStringLiteral("/c.png")});
    QCOMPARE(
        rules[0].declarations,
        QStringLiteral("color: #1a1f2b; font-family: Pretendard, Segoe UI, Apple SD Gothic Neo, sans-serif; "
                       "font-size: 14px; background: transparent"));
    QCOMPARE(
        rules[1].declarations,
        QStringLiteral("border-radius: 14px; padding: 10px 20px; font-weight: 800; font-size: 15px; color: "
                       "#fff; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6eb5ff, stop:1 "
                       "#3d85d9); border: none"));
    // A hover rule names just what changes: radius, padding and font still come from the #primary
    // rule before it.
    QCOMPARE(rules[2].declarations,
             QStringLiteral(
                 "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7ec8ff, stop:1 #4a9eff)"));
    QCOMPARE(rules[4].declarations,
             QStringLiteral("color: #3d85d9; border: 2px solid #4a9eff; background: #f0f8ff"));
    QCOMPARE(rules[11].declarations,
             QStringLiteral(
                 "border-radius: 14px; padding: 9px 18px; font-weight: 800; color: #fff; background: "
                 "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #00c853, stop:1 #00b248); border: none"));
    QCOMPARE(rules[12].declarations,
             QStringLiteral(
                 "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #00e060, stop:1 #00c853)"));
    QCOMPARE(
        rules[15].declarations,
        QStringLiteral("background: #ffe8e8; border: 2px solid #ff3b3b; color: #ff3b3b; font-weight: 800; "
                       "border-radius: 10px; padding: 0px 10px"));
    QCOMPARE(rules[30].declarations, QStringLiteral("background: #4a9eff; border: 2px solid #3d85d9"));
    // Indexes 37 to 39 are the focus rules of the combo box, spin box and text edit.
    for (int focus_rule = 37; focus_rule <= 39; ++focus_rule)
        QCOMPARE(rules[focus_rule].declarations, QStringLiteral("border: 2px solid #4a9eff"));
    // Every value in the sheet is a concrete colour: no palette key went missing.
    const QString sheet =
        window_style_sheet({QStringLiteral("/d.png"), QStringLiteral("/u.png"), QStringLiteral("/c.png")});
    // Each pattern is what would be left if a colour came out as empty text, for example "border:
    // 2px solid ;".
    QVERIFY(!sheet.contains(QStringLiteral("solid ;")));
    QVERIFY(!sheet.contains(QStringLiteral("color: ;")));
    QVERIFY(!sheet.contains(QStringLiteral("stop:0 ,")));
}

void TestWindowStyle::url_form_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");

    // The first three rows stay unquoted: their paths hold only ASCII letters, digits and the
    // marks / : . - _ ~ once backslashes are turned. The rows after them contain some other
    // character and expect quotes.
    QTest::newRow("windows path") << "C:\\Tools\\KivoFiles\\arrow_down.png"
                                  << "url(C:/Tools/KivoFiles/arrow_down.png)";
    QTest::newRow("posix path") << "/opt/kivo/KivoFiles/arrow_up.png"
                                << "url(/opt/kivo/KivoFiles/arrow_up.png)";
    QTest::newRow("plain punctuation") << "C:\\PROGRA~1\\kivo-1.1_x86\\a.png"
                                       << "url(C:/PROGRA~1/kivo-1.1_x86/a.png)";
    QTest::newRow("non-ascii") << QString::fromUtf8("/home/jürgen/Kivo/arrow_up.png")
                               << QString::fromUtf8("url(\"/home/jürgen/Kivo/arrow_up.png\")");
    // The percent sequence must come through unchanged; decoding %20 to a space would name a
    // different folder.
    QTest::newRow("percent") << "/tmp/Kivo%20Files/a.png"
                             << "url(\"/tmp/Kivo%20Files/a.png\")";
    QTest::newRow("space") << "C:\\Program Files\\Kivo\\KivoFiles\\arrow_down.png"
                           << "url(\"C:/Program Files/Kivo/KivoFiles/arrow_down.png\")";
    QTest::newRow("parentheses") << "C:\\Tools(x86)\\a.png"
                                 << "url(\"C:/Tools(x86)/a.png\")";
    QTest::newRow("single quote") << "/home/o'neil/a.png"
                                  << "url(\"/home/o'neil/a.png\")";
    // Inside the quotes a double quote needs a backslash before it, or it would end the string
    // early.
    QTest::newRow("double quote") << "/tmp/say \"hi\"/a.png"
                                  << "url(\"/tmp/say \\\"hi\\\"/a.png\")";
    QTest::newRow("comment opener") << "/srv/*old/a.png"
                                    << "url(\"/srv/*old/a.png\")";
    // A bare line break is not allowed in a quoted string, so the expected text has a backslash
    // directly before it.
    QTest::newRow("line break") << "/srv/a\nb/a.png"
                                << "url(\"/srv/a\\\nb/a.png\")";
}

void TestWindowStyle::url_form() {
    QFETCH(QString, path);
    QFETCH(QString, url);
    QCOMPARE(style_sheet_url(path), url);
}

void TestWindowStyle::arrows_render_from_awkward_folders_data() {
    // The folder is a single name created below a temporary directory; the flag says whether the
    // pictures are written into it.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("write_images");

    QTest::newRow("plain") << "KivoFiles" << true;
    QTest::newRow("space and parentheses") << "Kivo Files (copy)" << true;
    QTest::newRow("quotes") << "it's a \"KivoFiles\"" << true;
    QTest::newRow("semicolon and braces") << "Kivo;Files{1}" << true;
    QTest::newRow("unquoted punctuation") << "kivo-1.1_x86~2" << true;
    QTest::newRow("other punctuation") << "a,b+c@d#!e=f;g" << true;
    QTest::newRow("comment opener") << "*old" << true;
    QTest::newRow("line break") << "line\nbreak" << true;
    QTest::newRow("percent, ampersand, dollar") << "Kivo%20&$Files" << true;
    QTest::newRow("brackets and caret") << "Kivo[1]^{2}" << true;
    QTest::newRow("non-ascii") << QString::fromUtf8("Kivo-Dateien-äé-日本") << true;
    // The control case: without the pictures no arrow blue appears, so the others
    // really see the images and not some other blue of the style.
    QTest::newRow("images missing") << "KivoFiles" << false;
}

void TestWindowStyle::arrows_render_from_awkward_folders() {
    QFETCH(QString, folder);
    QFETCH(bool, write_images);

    // Qt only warns about a sheet it cannot parse and carries on unstyled. This turns the warning
    // into a failure, and must be set before the sheet is applied.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse")));
    // Declared before the host widget, so the widgets are destroyed first and the folder is
    // removed after them.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString data_dir = QDir(root.path()).filePath(folder);
    QVERIFY(QDir().mkpath(data_dir));
    if (write_images)
        write_arrow_images(data_dir);

    QWidget host;
    host.setStyleSheet(
        window_style_sheet({QDir(data_dir).filePath(ARROW_DOWN_FILE), QDir(data_dir).filePath(ARROW_UP_FILE),
                            QDir(data_dir).filePath(CHECK_FILE)}));
    // The layout belongs to the host, and adding the boxes to it makes them the host's children,
    // so the plain new calls need no delete.
    auto* layout = new QVBoxLayout(&host);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("115200"), QStringLiteral("9600")});
    combo->setMinimumWidth(150);
    auto* spin = new QSpinBox;
    spin->setRange(1, 60);
    spin->setMinimumWidth(95);
    // A focused box's border has the arrows' blue: keep it out of the count.
    combo->setFocusPolicy(Qt::NoFocus);
    spin->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(combo);
    layout->addWidget(spin);
    host.show();
    // Waiting until the window is exposed makes sure the layout has given both boxes their final
    // size before they are grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // The drop-down arrow sits in the combo box's right-hand 30 px; the spin box's
    // arrows in its right-hand 20 px, one above the other.
    const QImage combo_shot = combo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // In a shot 150 px wide this strip covers x = 120 to 149, which keeps the item text out of the
    // count.
    const QRect combo_arrow(combo_shot.width() - 30, 0, 30, combo_shot.height());
    const QImage spin_shot = spin->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The lower half takes the odd row: a height of 31 gives rows 0 to 14 above and 15 to 30
    // below, with none shared or skipped.
    const int half = spin_shot.height() / 2;
    const QRect spin_up(spin_shot.width() - 20, 0, 20, half);
    const QRect spin_down(spin_shot.width() - 20, half, 20, spin_shot.height() - half);

    // Eight is well below the area of a 12 x 8 triangle, because only solid pixels match and the
    // blended edges are not counted.
    const int minimum = write_images ? 8 : 0;
    // QVERIFY2 returns from this lambda only, so after a failure the remaining areas are still
    // checked and reported.
    const auto check = [&](const QImage& shot, const QRect& area, const char* what) {
        const int blue = count_arrow_blue(shot, area);
        if (write_images)
            QVERIFY2(blue >= minimum, qPrintable(QStringLiteral("%1: %2 arrow pixels").arg(what).arg(blue)));
        else
            QVERIFY2(blue == 0, qPrintable(QStringLiteral("%1: %2 arrow pixels").arg(what).arg(blue)));
    };
    check(combo_shot, combo_arrow, "combo box");
    // The two halves are counted apart, so one missing spin arrow cannot be hidden by the other.
    check(spin_shot, spin_up, "spin box up");
    check(spin_shot, spin_down, "spin box down");
}

// Supplies main() with a QApplication, which must exist before the render test creates its
// widgets.
QTEST_MAIN(TestWindowStyle)
#include "tst_window_style.moc"
