// The Export file dialog as the program opens it: modal over the window and kept above it,
// with a look of its own that the window's style sheet does not reach, and the path the
// user chose handed back to the export.
#include "app/kivo_serial_monitor.h"
#include "capture/export_dialog.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// What the test saw of the dialog before it answered it.
struct SeenDialog {
    bool shown = false;
    QWidget* parent = nullptr;
    QWindow* transient_parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QString caption;
    QStringList selected;
    QStringList filters;
    QImage picture;
    QStringList styles_of_buttons;
    bool centred_on_window = false;
    QString geometries; // dialog, window and screen, for a failure message
};

// Runs action; once the file dialog shows, records it and lets answer close it.
SeenDialog run_answering_dialog(QWidget& window, const std::function<void()>& action,
                                const std::function<void(QFileDialog*)>& answer) {
    SeenDialog seen;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || seen.shown)
            return;
        seen.shown = true;
        seen.parent = dialog->parentWidget();
        seen.transient_parent = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
        seen.modality = dialog->windowModality();
        seen.caption = dialog->windowTitle();
        seen.selected = dialog->selectedFiles();
        seen.filters = dialog->nameFilters();
        seen.picture = dialog->grab().toImage();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            seen.styles_of_buttons << QString::fromLatin1(button->style()->metaObject()->className());
        // Centred on the window, as far as the screen allows: a window wider
        // or taller than the screen (large fonts) leaves the dialog at its edge.
        const QRect frame = dialog->frameGeometry();
        const QRect screen = window.screen()->availableGeometry();
        auto kept_on_screen = [](int start, int length, int screen_start, int screen_length) {
            return std::clamp(start, screen_start, std::max(screen_start, screen_start + screen_length - length));
        };
        QRect centred(QPoint(), frame.size());
        centred.moveCenter(window.frameGeometry().center());
        centred.moveTo(kept_on_screen(centred.x(), frame.width(), screen.x(), screen.width()),
                       kept_on_screen(centred.y(), frame.height(), screen.y(), screen.height()));
        const QPoint offset = frame.center() - centred.center();
        seen.centred_on_window = offset.manhattanLength() <= 40;
        auto text = [](const QRect& r) {
            return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        seen.geometries = QStringLiteral("dialog %1, window %2, screen %3")
                              .arg(text(frame), text(window.frameGeometry()), text(screen));
        answer(dialog);
    });
    watcher.start();
    action();
    watcher.stop();
    return seen;
}

// The share of a picture's pixels that are dark.
double dark_share(const QImage& picture) {
    qint64 dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += QColor(picture.pixel(x, y)).lightness() < 80 ? 1 : 0;
    return double(dark) / (qint64(picture.width()) * picture.height());
}

} // namespace

class ExportDialogTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void dialogIsReadableAndModalOverTheWindow() {
        MonitorSeams seams = test_seams(std::make_shared<ManualClocks>());
        seams.save_dialog = ask_export_path;
        KivoSerialMonitor window(seams);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window._append_monitor(QStringLiteral("exported\n"));

        std::vector<ShownMessage> messages;
        const SeenDialog seen = run_answering_dialog(
            window,
            [&] { messages = run_closing_messages([&] { window._save_log(QStringLiteral("CSV")); }); },
            [](QFileDialog* dialog) { dialog->reject(); });
        QVERIFY(seen.shown);
        QVERIFY(messages.empty()); // cancelled: nothing said
        QCOMPARE(seen.caption, QStringLiteral("Export"));
        QCOMPARE(seen.selected.size(), 1);
        QVERIFY2(seen.selected.first().endsWith(QStringLiteral("/serial_log.csv")),
                 qPrintable(seen.selected.first()));
        QCOMPARE(seen.filters, QStringList{QStringLiteral("*.csv")});

        // Not a child of the window, so that its sheet cannot reach the dialog ...
        QCOMPARE(seen.parent, nullptr);
        QVERIFY(!seen.styles_of_buttons.isEmpty());
        QVERIFY2(!seen.styles_of_buttons.contains(QStringLiteral("QStyleSheetStyle")),
                 qPrintable(seen.styles_of_buttons.join(u',')));
        // ... yet modal, kept above the window and centred on it.
        QCOMPARE(seen.modality, Qt::ApplicationModal);
        QCOMPARE(seen.transient_parent, window.windowHandle());
        QVERIFY2(seen.centred_on_window, qPrintable(seen.geometries));
        // Light ground and dark text, not the black of a transparent window.
        const QColor ground(seen.picture.pixel(4, seen.picture.height() - 4));
        QVERIFY2(ground.lightness() > 180, qPrintable(ground.name()));
        QVERIFY2(dark_share(seen.picture) < 0.2, qPrintable(QString::number(dark_share(seen.picture))));
    }

    void chosenPathIsExportedTo() {
        MonitorSeams seams = test_seams(std::make_shared<ManualClocks>());
        seams.save_dialog = ask_export_path;
        KivoSerialMonitor window(seams);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.monitor->clear();
        window._append_monitor(QStringLiteral("exported\n"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chosen.txt"));

        std::vector<ShownMessage> messages;
        const SeenDialog seen = run_answering_dialog(
            window,
            [&] { messages = run_closing_messages([&] { window._save_log(QStringLiteral("txt")); }); },
            [&](QFileDialog* dialog) {
                // Typed into the name box as a user types it (selectFile leaves
                // a focused box alone). The dialog loads its folder in the
                // background and then selects its initial name again; the path
                // typed must outlast that.
                auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name_box);
                QElapsedTimer settling;
                settling.start();
                while (settling.elapsed() < 300) {
                    if (dialog->selectedFiles().value(0) != path)
                        name_box->setText(path);
                    QTest::qWait(10);
                }
                QCOMPARE(dialog->selectedFiles().value(0), path);
                QMetaObject::invokeMethod(dialog, "accept");
            });
        QVERIFY(seen.shown);
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].text, QStringLiteral("File saved: ") + path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("exported\n"));
    }
};

QTEST_MAIN(ExportDialogTest)
#include "tst_export_dialog.moc"
