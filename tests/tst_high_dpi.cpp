// The window on a screen with two device pixels to each pixel: the logo and the arrow
// pictures are drawn from pictures of that density, at their usual sizes.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_style.h"
#include "support/offscreen_screen.h"
#include "support/window_fixture.h"
#include "widgets/animated_title.h"
#include "widgets/combo3d.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using namespace kivo::test;

namespace {
const int RATIO = 2;
const QRgb ARROW_BLUE = qRgb(0x4a, 0x9e, 0xff);
} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

    QTemporaryDir _data;
    std::unique_ptr<KivoSerialMonitor> _window;

private slots:
    void initTestCase() {
        QCOMPARE(qApp->devicePixelRatio(), qreal(RATIO));
        // The logo from the source tree; everything written goes to a temporary folder.
        const AppDirs dirs =
            make_app_dirs(QDir(QStringLiteral(KIVO_TEST_DATA_DIR "/../..")).absolutePath(), _data.path());
        QVERIFY(QDir().mkpath(dirs.record_dir));
        install_app_dirs(dirs);
        _window = std::make_unique<KivoSerialMonitor>(test_seams(std::make_shared<ManualClocks>()));
        _window->_on_mode_changed(true); // shows the spin box
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _window->cmd_in->setFocus(); // keeps the boxes' focus border out of the arrows' blue
    }
    void cleanupTestCase() { _window.reset(); }

    // The logo keeps its 32-px place and is drawn one to one from a 64-px picture:
    // where the picture is opaque, the banner shows exactly its pixels.
    void logoIsDrawnAtTheScreensDensity() {
        const QPixmap& logo = _window->title->pm;
        QCOMPARE(logo.devicePixelRatio(), qreal(RATIO));
        QCOMPARE(logo.deviceIndependentSize(), QSizeF(32, 32));

        const QImage banner = _window->title->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage picture = logo.toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = QPoint(20, _window->title->rect().center().y() - 16) * RATIO;
        int opaque = 0, differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb want = picture.pixel(x, y);
                if (qAlpha(want) != 255)
                    continue;
                ++opaque;
                const QRgb got = banner.pixel(at + QPoint(x, y));
                differing += std::abs(qRed(got) - qRed(want)) > 2 ||
                             std::abs(qGreen(got) - qGreen(want)) > 2 ||
                             std::abs(qBlue(got) - qBlue(want)) > 2;
            }
        QVERIFY(opaque > 1000);
        QCOMPARE(differing, 0);

        // The title keeps its place beside the 32-px logo: centred in the rectangle that
        // starts 14 px after it and ends 200 px short of the banner's width.
        QFont font;
        font.setFamilies({QStringLiteral("Pretendard"), QStringLiteral("Segoe UI")});
        font.setPointSize(24);
        font.setWeight(QFont::ExtraBold);
        const QFontMetrics metrics(font);
        const int width = _window->title->width();
        const qreal title_x = 66 + (width - 32 - 200 - metrics.horizontalAdvance(APP_TITLE)) / 2.0;
        // The banner paints the window's background itself, a vertical
        // gradient: ink is what differs from its row's colour right of the logo.
        int first_ink = banner.width();
        for (int y = 0; y < banner.height(); ++y) {
            const QRgb background = banner.pixel(58 * RATIO, y);
            for (int x = 60 * RATIO; x < banner.width() / 2; ++x)
                if (banner.pixel(x, y) != background)
                    first_ink = std::min(first_ink, x);
        }
        QVERIFY2(std::abs(first_ink / qreal(RATIO) - title_x) <= 4,
                 qPrintable(
                     QStringLiteral("title ink starts at %1, text at %2").arg(first_ink / 2.0).arg(title_x)));
    }

    // The arrows come from the @2x pictures: the solid arrow-blue pixels on screen are
    // exactly the opaque pixels of the 24 x 16 picture. An enlarged 12 x 8 picture,
    // blurred at its edges, has a smaller solid core.
    void arrowsAreDrawnAtTheScreensDensity_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("down");
        QTest::newRow("combo box") << "baud_cb" << true;
        QTest::newRow("spin box, up") << "intv" << false;
    }

    void arrowsAreDrawnAtTheScreensDensity() {
        QFETCH(QString, control);
        QFETCH(bool, down);
        QWidget* widget = control == "baud_cb" ? static_cast<QWidget*>(_window->baud_cb)
                                               : static_cast<QWidget*>(_window->intv);
        const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.devicePixelRatio(), qreal(RATIO));
        // The arrow lies in the right-hand 30 px; the spin box's up arrow in the upper half.
        const QRect area(shot.width() - 30 * RATIO, 2 * RATIO, 30 * RATIO - 2 * RATIO,
                         (down ? shot.height() : shot.height() / 2) - 4 * RATIO);
        const QImage arrow = arrow_image(down, RATIO);
        QList<QPoint> solid_in_arrow;
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                if (qAlpha(arrow.pixel(x, y)) == 255)
                    solid_in_arrow << QPoint(x, y);
        QList<QPoint> solid_on_screen;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((shot.pixel(x, y) & RGB_MASK) == (ARROW_BLUE & RGB_MASK))
                    solid_on_screen << QPoint(x, y);
        QVERIFY(!solid_on_screen.isEmpty());
        const QPoint offset = solid_on_screen.first() - solid_in_arrow.first();
        for (QPoint& point : solid_on_screen)
            point -= offset;
        QCOMPARE(solid_on_screen, solid_in_arrow);
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(RATIO));
    use_offscreen_screen(QSize(1400, 1000) * RATIO);
    QApplication app(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_high_dpi.moc"
