// The painted controls and the picture loader.
#include "app/app_dir.h"
#include "support/window_fixture.h"
#include "widgets/animated_title.h"
#include "widgets/combo3d.h"
#include "widgets/combo_items.h"
#include "widgets/load_pixmap.h"
#include "widgets/slide_switch.h"
#include "widgets/status_led.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QTimer>

using namespace kivo;

// Drives the painted controls, the combo box helpers, the picture loader and the choice of
// resource folder, and compares the results with expected values or with a second rendering. A
// slot with a _data partner runs once per row, and the slots build their own widgets, so none
// depends on another having run. What they share is _dirs, whose root holds the pictures that the
// loader tests write under different names. The banner tests step or set the phase by hand, and
// those that compare pixels stop the timer first so that the phase holds still.
class WidgetsTest : public QObject {
    Q_OBJECT

    test::TemporaryAppDirs _dirs;

private slots:
    // A path that leads nowhere still gives a pixmap of the requested size, so a caller can lay it
    // out like a real picture. The null check alone would not do: the centre pixel's alpha shows
    // that the square is see-through rather than filled.
    void missingPictureGivesTransparentSquare() {
        const QPixmap pm = load_pixmap(_dirs.root() + QStringLiteral("/no/such.png"), 32);
        QVERIFY(!pm.isNull());
        QCOMPARE(pm.size(), QSize(32, 32));
        QCOMPARE(pm.toImage().pixelColor(16, 16).alpha(), 0);
    }

    // The size is a box to fit into, not a size to stretch to: 200 by 100 in a box of 32 scales by
    // 0.16 to 32 by 16.
    void pictureIsScaledToFitKeepingItsProportions() {
        QImage wide(200, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        const QString path = _dirs.root() + QStringLiteral("/wide.png");
        QVERIFY(wide.save(path));
        QCOMPARE(load_pixmap(path, 32).size(), QSize(32, 16));

        // This file exists but cannot be decoded, a different failure from a missing path. It must
        // end in the same square fallback, here at 24 to show that the size follows the argument.
        const QString broken = _dirs.root() + QStringLiteral("/broken.png");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QCOMPARE(load_pixmap(broken, 24).size(), QSize(24, 24));
    }

    // For a high-density screen: as many device pixels as the ratio asks, the same size in pixels.
    void pictureIsLoadedAtAPixelRatio() {
        QImage wide(200, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        const QString path = _dirs.root() + QStringLiteral("/wide-hd.png");
        QVERIFY(wide.save(path));
        // The box grows to 32 * 1.5 = 48 device pixels, so the picture becomes 48 by 24. Divided
        // by the ratio it is 32 by 16 again, which is the size a layout sees.
        const QPixmap sharp = load_pixmap(path, 32, 1.5);
        QCOMPARE(sharp.size(), QSize(48, 24));
        QCOMPARE(sharp.devicePixelRatio(), 1.5);
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(32, 16));

        // The fallback square follows the ratio too: 64 device pixels a side, shown as 32. Its
        // centre is therefore read at (32, 32) in device pixels.
        const QPixmap missing = load_pixmap(_dirs.root() + QStringLiteral("/no/such.png"), 32, 2.0);
        QCOMPARE(missing.size(), QSize(64, 64));
        QCOMPARE(missing.deviceIndependentSize(), QSizeF(32, 32));
        QCOMPARE(missing.toImage().pixelColor(32, 32).alpha(), 0);
    }

    // A default that is missing from the list, or empty, leaves the first item current. With no
    // items there is nothing to select and the current text is empty, whatever the default says.
    void comboKeepsTheDefaultOnlyWhenItIsAnItem_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("current");
        QTest::newRow("default among items") << QStringList{"a", "b", "c"} << "b"
                                             << "b";
        QTest::newRow("default not an item") << QStringList{"a", "b"} << "z"
                                             << "a";
        QTest::newRow("empty default") << QStringList{"a", "b"} << ""
                                       << "a";
        QTest::newRow("no items") << QStringList{} << "a"
                                  << "";
    }
    void comboKeepsTheDefaultOnlyWhenItIsAnItem() {
        QFETCH(QStringList, items);
        QFETCH(QString, fallback);
        QFETCH(QString, current);
        Combo3D combo(items, fallback);
        QCOMPARE(combo.currentText(), current);
        QCOMPARE(combo.count(), items.size());
        QCOMPARE(combo.minimumHeight(), 38);
        QVERIFY(!combo.isEditable());
    }

    // New items in place of the old: the choice stays while its item does, and assistive tools
    // hear of the current item only when it really changes, never of one on the way.
    void comboItemsAreReplacedWithoutPassingValues_data() {
        // The columns are the list before, the item chosen in it, the list after, and the item
        // that must be current at the end.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("current");
        QTest::newRow("same items") << QStringList{"A", "B"} << "B" << QStringList{"A", "B"} << "B";
        QTest::newRow("one added before the choice")
            << QStringList{"A", "B"} << "B" << QStringList{"C", "A", "B"} << "B";
        QTest::newRow("one added after the choice")
            << QStringList{"A"} << "A" << QStringList{"A", "B"} << "A";
        QTest::newRow("one before the choice gone")
            << QStringList{"A", "B", "C"} << "C" << QStringList{"B", "C"} << "C";
        QTest::newRow("reordered") << QStringList{"A", "B", "C"} << "B" << QStringList{"C", "B", "A"} << "B";
        // A survives from the old list, yet D is expected: once the choice is gone the first new
        // item is taken, not a surviving old one.
        QTest::newRow("choice gone, others left")
            << QStringList{"A", "B", "C"} << "C" << QStringList{"D", "A"} << "D";
        // The index can stay 0 here while the text goes from A to B, so this is a change that an
        // index signal alone might not report.
        QTest::newRow("first choice gone") << QStringList{"A", "B"} << "A" << QStringList{"B"} << "B";
        QTest::newRow("all gone") << QStringList{"A", "B"} << "B" << QStringList{} << "";
        QTest::newRow("first ones come") << QStringList{} << "" << QStringList{"A", "B"} << "A";
    }
    void comboItemsAreReplacedWithoutPassingValues() {
        QFETCH(QStringList, shown);
        QFETCH(QString, chosen);
        QFETCH(QStringList, items);
        QFETCH(QString, current);
        Combo3D combo(shown, chosen);
        // The toolkit tells assistive tools of the current item whenever its index or its text
        // changes.
        QStringList heard;
        // Records the text as it stands at the moment of the signal, so a value that is current
        // only for a moment during the replacement is caught as well.
        const auto hear = [&heard, &combo] { heard << combo.currentText(); };
        // Both signals are needed. When C is added before A and B, the choice B moves from index 1
        // to 2 with its text unchanged; when the first item is replaced in place, the text changes
        // with the index unchanged.
        connect(&combo, &QComboBox::currentIndexChanged, this, hear);
        connect(&combo, &QComboBox::currentTextChanged, this, hear);
        replace_combo_items(combo, items);

        QStringList now;
        for (int row = 0; row < combo.count(); ++row)
            now << combo.itemText(row);
        QCOMPARE(now, items);
        QCOMPARE(combo.currentText(), current);
        // Clearing and refilling the box would fail here, since the empty text or the first
        // inserted item would be heard before the final one. Repeated reports of the final item
        // are allowed.
        for (const QString& value : heard)
            QCOMPARE(value, current);
        // Without this check the loop above would also pass for a box that changed its item and
        // told nobody.
        if (current != chosen)
            QVERIFY(!heard.isEmpty());
    }

    // The glow depends on the spelling of the string, not on the colour it stands for: #00FF7F
    // parses to the same colour as #00ff7f but gives no glow. The colour itself is set in every
    // row, glowing or not.
    void lampGlowsOnlyForTheExactGreens_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("glow");
        QTest::newRow("spring green") << "#00ff7f" << true;
        QTest::newRow("success green") << "#00c853" << true;
        QTest::newRow("grey") << "#bbb" << false;
        QTest::newRow("upper case") << "#00FF7F" << false;
    }
    void lampGlowsOnlyForTheExactGreens() {
        QFETCH(QString, colour);
        QFETCH(bool, glow);
        StatusLED led;
        led.setColor(colour);
        QCOMPARE(led.glow(), glow);
        QCOMPARE(led.color(), QColor(colour));
        QCOMPARE(led.size(), QSize(14, 14));
    }

    // The constructor takes the colour without working out the glow; that happens in setColor.
    // Code that wants a glowing lamp from the start has to call setColor after building it.
    void lampBuiltGreenHasNoHaloUntilSet() {
        StatusLED led(QStringLiteral("#00ff7f"));
        QVERIFY(!led.glow());
    }

    // The painted controls tell assistive tools what they are and what they show. (The
    // names are set through setAccessibleName, which also announces each change; the
    // offscreen platform has no accessibility bridge to hear that.)
    void paintedControlsNameTheirState() {
        // Asks through the accessibility interface, as a screen reader would, rather than reading
        // the widget's own property. Each call asks again, so it sees the name as it is after the
        // latest change.
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        const auto description = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
        };

        // The name has to follow the colour in both directions, so the lamp goes from its initial
        // state to green and back to grey.
        StatusLED led;
        QCOMPARE(name(&led), QStringLiteral("Connection: not connected"));
        QVERIFY(!description(&led).isEmpty());
        led.setColor(QStringLiteral("#00ff7f"));
        QCOMPARE(name(&led), QStringLiteral("Connection: connected"));
        led.setColor(QStringLiteral("#bbb"));
        QCOMPARE(name(&led), QStringLiteral("Connection: not connected"));

        // The switch is named by the mode that checking it turns on; its checked state, not its
        // name, follows the mode.
        SlideSwitch sw(nullptr);
        QCOMPARE(name(&sw), QStringLiteral("HEX mode"));
        QVERIFY(!description(&sw).isEmpty());
        // A new switch is unchecked, so one press checks it. The name must read the same before
        // and after, or a screen reader would announce a renamed control instead of a changed
        // state.
        QTest::mousePress(&sw, Qt::LeftButton);
        QCOMPARE(name(&sw), QStringLiteral("HEX mode"));
        QVERIFY(QAccessible::queryAccessibleInterface(&sw)->state().checked);

        // The default banner's name joins the title and the version, which are painted as two
        // separate texts.
        AnimatedTitle title;
        QCOMPARE(name(&title), QStringLiteral("Kivo-SerialMonitor Ver 1.1"));
        QCOMPARE(description(&title), QStringLiteral("Title banner"));
    }

    // The callback runs when the mode changes, whether through set_hex, the mouse or the keyboard,
    // and receives the new mode. Setting the mode it already has is silent. The list is captured
    // by reference, so it is declared before the switch and outlives it.
    void switchCallsBackOnlyOnRealChanges() {
        QList<bool> calls;
        SlideSwitch sw([&calls](bool hex) { calls << hex; });
        QCOMPARE(sw.size(), QSize(130, 36));
        QCOMPARE(sw.cursor().shape(), Qt::PointingHandCursor);
        sw.set_hex(false);
        QVERIFY(calls.isEmpty());
        sw.set_hex(1);
        QCOMPARE(calls, QList<bool>{true});

        calls.clear();
        // The switch stands at HEX from the call above, so the first press reports false and the
        // second true. Either button toggles, and the press alone is enough, with no release.
        QTest::mousePress(&sw, Qt::LeftButton);
        QTest::mousePress(&sw, Qt::RightButton);
        QCOMPARE(calls, (QList<bool>{false, true}));

        // Space toggles once per press, as on a check box; a held Space does not
        // flicker, and Return does nothing.
        calls.clear();
        QCOMPARE(sw.focusPolicy(), Qt::TabFocus);
        QTest::keyClick(&sw, Qt::Key_Space);
        QCOMPARE(calls, QList<bool>{false});
        // A held key arrives as further presses marked as auto-repeat, the last argument here.
        // QTest::keyClick sends an unmarked press and release, so this event is built and sent by
        // hand.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(&sw, &repeat);
        QTest::keyClick(&sw, Qt::Key_Return);
        QCOMPARE(calls, QList<bool>{false});
    }

    // Assistive tools see a check box, checked in HEX mode, with a press and a
    // toggle action that flip the mode.
    void switchIsAToggleForAssistiveTools() {
        SlideSwitch sw(nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&sw);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::CheckBox);
        QVERIFY(face->state().checkable);
        QVERIFY(face->state().focusable);
        QVERIFY(!face->state().checked);
        QAccessibleActionInterface* actions = face->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

        // The two actions are tried in turn from opposite states, so both have to flip the mode
        // rather than set it. The interface fetched before the first action must report the new
        // state after each one.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(sw.is_hex());
        QVERIFY(face->state().checked);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!sw.is_hex());
        QVERIFY(!face->state().checked);
    }

    // An empty callback is allowed: the press must change the mode without trying to call it.
    void switchWithoutCallbackStillToggles() {
        SlideSwitch sw(nullptr);
        QTest::mousePress(&sw, Qt::LeftButton);
        QVERIFY(sw.is_hex());
    }

    // The phase stays in the range from 0 up to but not including 1, and the gradient positions
    // derived from it wrap in the same way. Ticks are called directly, so the test does not wait
    // for the timer.
    void titlePhaseWrapsAndStopsRotate() {
        AnimatedTitle title;
        QCOMPARE(title.sizeHint(), QSize(600, 70));
        QCOMPARE(title.minimumHeight(), 70);
        QCOMPARE(title.timer->interval(), 30);
        double previous = title._phase;
        int wraps = 0;
        for (int i = 0; i < 250; ++i) {
            title._tick();
            QVERIFY(title._phase >= 0.0 && title._phase < 1.0);
            // The phase grows with each tick, so a value below the previous one means that it has
            // wrapped.
            if (title._phase < previous)
                ++wraps;
            previous = title._phase;
        }
        QCOMPARE(wraps, 2);

        // At phase 0.5 the second stop lies 0.4 further on, at 0.9, and the third 0.8 further on,
        // at 1.3, which wraps to 0.3. The stops are therefore not in rising order of position.
        const auto stops = title_gradient_stops(0.5);
        QCOMPARE(stops[0].position, 0.5);
        QVERIFY(qFuzzyCompare(stops[1].position, 0.9));
        QVERIFY(qFuzzyCompare(stops[2].position, 0.3));
        const auto version = version_gradient_stops(0.5);
        QVERIFY(qFuzzyCompare(version[0].position, 0.7));
        // The second version stop sits at 0.2. qFuzzyCompare has a relative tolerance, so adding 1
        // to both sides compares at the scale of the value before the wrap.
        QVERIFY(qFuzzyCompare(version[1].position + 1.0, 1.2));
    }

    // The banner animates only while it can be seen: not before its window
    // shows, nor while the window is minimized or hidden.
    void bannerAnimatesOnlyWhileSeen() {
        QWidget window;
        auto* title = new AnimatedTitle(QStringLiteral("Kivo"), 32, &window);
        QVERIFY(!title->timer->isActive());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(title->timer->isActive());
        window.showMinimized();
        // The change of window state reaches the banner through events, so they are processed
        // before the timer is checked. The hide further down needs no such step, because hide()
        // notifies the children before it returns.
        QCoreApplication::processEvents();
        QVERIFY(!title->timer->isActive());
        window.showNormal();
        QCoreApplication::processEvents();
        QVERIFY(title->timer->isActive());
        window.hide();
        QVERIFY(!title->timer->isActive());
    }

    // The banner draws its pieces where the layout rules put them: compared
    // with a direct rendering of the logo and the two gradient-filled text outlines.
    // A phase on an animation step is copied from a frame composed once; one
    // between steps (set by hand) is painted from the gradients.
    void bannerMatchesADirectRendering_data() {
        QTest::addColumn<double>("phase");
        QTest::newRow("between steps") << 0.5;
        QTest::newRow("first step") << 0.0;
        // Built from the step constant so that the phase falls on a composed frame; a decimal
        // typed by hand might count as lying between steps.
        QTest::newRow("a step") << 50 * BANNER_PHASE_STEP;
        QTest::newRow("last step") << (BANNER_STEPS - 1) * BANNER_PHASE_STEP;
    }
    void bannerMatchesADirectRendering() {
        QFETCH(double, phase);
        AnimatedTitle title;
        title.timer->stop();
        // The rectangles below are worked out for this width and height, so the numbers must
        // change together.
        title.resize(1280, 70);
        title._phase = phase;
        const QImage shown = title.grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage expected(shown.size(), QImage::Format_RGB32);
        // With the same pixel ratio as the grab, the logical coordinates below land on the same
        // device pixels on a high-density screen.
        expected.setDevicePixelRatio(shown.devicePixelRatio());
        expected.fill(title.palette().color(QPalette::Window));
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(20, 18, title.pm);
        // Centres the text across the rectangle and fills its outline. addText takes the left end
        // of the baseline, so for a height of 70 and an ascent of 30 the baseline is at 35 + 15 -
        // 4 = 46.
        auto fill_text = [&](const QRectF& rect, const QFont& font, const QString& text, auto stops) {
            const QFontMetrics metrics(font);
            QPainterPath path;
            path.addText(QPointF(rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2.0,
                                 rect.top() + rect.height() / 2.0 + metrics.ascent() / 2.0 - 4),
                         font, text);
            // The gradient spans the whole rectangle, not the text, so a letter's colour depends
            // on where it stands in the rectangle.
            QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
            for (const auto& stop : stops)
                gradient.setColorAt(stop.position, QColor(stop.colour));
            painter.fillPath(path, gradient);
        };
        QFont title_font;
        title_font.setFamilies({"Pretendard", "Segoe UI"});
        title_font.setPointSize(24);
        title_font.setWeight(QFont::ExtraBold);
        // This rectangle is 1048 wide and runs from 66 to 1114, so it ends before the version's,
        // which begins at 1139.
        fill_text(QRectF(66, 0, 1280 - 32 - 200, 70), title_font, "Kivo-SerialMonitor",
                  title_gradient_stops(phase));
        QFont version_font;
        version_font.setFamilies({"Pretendard"});
        version_font.setPointSize(15);
        version_font.setWeight(QFont::Bold);
        // 1279 is what QRect::right() gives for a width of 1280, one less than the width.
        fill_text(QRectF(1279 - 140, 0, 130, 70), version_font, "Ver 1.1", version_gradient_stops(phase));
        painter.end();

        // Keeps the largest difference in any colour channel of any pixel. Up to 3 of 255 passes,
        // while a text moved by a pixel would differ far more along its edges.
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }

    // Between frames only the texts are repainted, each copied from the
    // frame composed for its step: they must land where a whole paint puts
    // them. A window style sheet must not make the banner transparent, or
    // every frame would repaint the window beneath it too.
    void textsOnlyRepaintMatchesAWholePaint() {
        QWidget window;
        window.setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
        auto* title = new AnimatedTitle(QStringLiteral("Kivo-SerialMonitor"), 32, &window);
        window.resize(1280, 70);
        title->resize(1280, 70);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing the window starts the timer, so it can only be stopped for good after that; a
        // tick between the two paintings would make them show different steps.
        title->timer->stop();
        QVERIFY(title->testAttribute(Qt::WA_OpaquePaintEvent));

        // Seven additions can leave the phase slightly off 7 times the step, and banner_step_of
        // must still name step 7.
        title->_phase = 0.0;
        for (int i = 0; i < 7; ++i)
            title->_tick();
        QCOMPARE(banner_step_of(title->_phase), 7);
        const QImage whole = title->grab().toImage();
        QPixmap texts(whole.size());
        texts.setDevicePixelRatio(whole.devicePixelRatio());
        // Black marks whatever is not painted, which the last check relies on.
        texts.fill(Qt::black);
        const QRegion region = title->_texts_region();
        QVERIFY(!region.isEmpty());
        // render moves the region's top left corner to the given offset. Passing that same corner
        // keeps the texts at their own coordinates, so both images can be compared at equal
        // positions.
        title->render(&texts, region.boundingRect().topLeft(), region); // drawn where it is
        const QImage shown = texts.toImage().convertToFormat(whole.format());
        int differing = 0;
        for (const QRect& rect : region)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    differing += shown.pixel(x, y) != whole.pixel(x, y);
        // No tolerance here, unlike the comparison with a direct rendering: both paintings copy
        // the same composed frame, so they must agree exactly.
        QCOMPARE(differing, 0);
        QCOMPARE(shown.pixel(5, 5), QColor(Qt::black).rgb()); // nothing painted outside the texts
    }

    // Only a program folder inside a bundle that has a Resources folder gets two paths: app_dir
    // for the resources and real_dir for the program's own folder. Otherwise app_dir is the
    // program's folder and real_dir stays empty, which tells the caller that nothing was split.
    void packagedBundleKeepsResourcesApart_data() {
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<bool>("makeResources");
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QString>("realDir");
        QTest::newRow("plain build") << "/opt/kivo/bin" << false << "/opt/kivo/bin"
                                     << "";
        QTest::newRow("bundle") << "Kivo.app/Contents/MacOS" << true << "Kivo.app/Contents/Resources"
                                << "Kivo.app/Contents/MacOS";
        QTest::newRow("bundle without resources")
            << "Kivo.app/Contents/MacOS" << false << "Kivo.app/Contents/MacOS"
            << "";
    }
    void packagedBundleKeepsResourcesApart() {
        QFETCH(QString, exeDir);
        QFETCH(bool, makeResources);
        QFETCH(QString, appDir);
        QFETCH(QString, realDir);
        QTemporaryDir root;
        // Places relative paths in the temporary folder. Absolute ones stay as they are, and so
        // does an empty one, since the expected empty real_dir would otherwise turn into the
        // temporary folder itself.
        auto under = [&](const QString& p) {
            return p.isEmpty() || p.startsWith('/') ? p : root.path() + QLatin1Char('/') + p;
        };
        // Only Resources is created, never the MacOS folder, so the choice has to rest on the form
        // of the path and on whether Resources exists.
        if (makeResources)
            QDir().mkpath(under(QStringLiteral("Kivo.app/Contents/Resources")));
        const AppDirChoice choice = choose_app_dir(under(exeDir));
        QCOMPARE(choice.app_dir, under(appDir));
        QCOMPARE(choice.real_dir, under(realDir));
    }
};

// Widgets and pixmaps need a QApplication, which this macro creates before the test object; the
// guiless variant would not do.
QTEST_MAIN(WidgetsTest)
#include "tst_widgets.moc"
