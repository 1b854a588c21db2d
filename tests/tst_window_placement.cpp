// How the window first opens on its screen: at its full size where there is room,
// bounded by the free area of a smaller screen, and centred on it.
#include "app/kivo_serial_monitor.h"
#include "app/window_placement.h"
#include "support/offscreen_screen.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace kivo;
using namespace kivo::test;

// The laptop screen of the fault report; the test's only screen.
static const QSize LAPTOP_SCREEN(1366, 768);

class WindowPlacementTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void firstGeometry_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("desktop: full size, centred") << QRect(0, 0, 1920, 1080) << QRect(290, 95, 1340, 920);
        QTest::newRow("laptop under a top panel") << QRect(0, 28, 1366, 740) << QRect(13, 63, 1340, 700);
        QTest::newRow("second screen, right of the first")
            << QRect(1920, 0, 1280, 1024) << QRect(1925, 67, 1270, 920);
        QTest::newRow("narrower and lower than the window")
            << QRect(0, 0, 800, 600) << QRect(5, 35, 790, 560);
    }

    void firstGeometry() {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect geometry = first_window_geometry(FIRST_WINDOW_SIZE, available);
        QCOMPARE(geometry, expected);
        QVERIFY(available.contains(geometry.marginsAdded(WINDOW_FRAME_ALLOWANCE)));
    }

    // The whole window, down to the command row and Send, is on the laptop's screen.
    void windowOpensWithinALaptopScreen() {
        KivoSerialMonitor window(test_seams(std::make_shared<ManualClocks>()));
        const QRect screen = window.screen()->availableGeometry();
        QCOMPARE(screen.size(), LAPTOP_SCREEN);
        QCOMPARE(window.size(),
                 QSize(1340, 768 - WINDOW_FRAME_ALLOWANCE.top() - WINDOW_FRAME_ALLOWANCE.bottom()));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(screen.contains(window.frameGeometry()), "window frame reaches off the screen");
        for (QWidget* control :
             {static_cast<QWidget*>(window.cmd_in), static_cast<QWidget*>(window.send_btn)})
            QVERIFY(screen.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));
    }
};

int main(int argc, char** argv) {
    use_offscreen_screen(LAPTOP_SCREEN);
    QApplication app(argc, argv);
    WindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_placement.moc"
