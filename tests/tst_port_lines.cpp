// DTR and RTS: the rule that sets them on a port, and the two boxes of the
// window reaching a line that reports its modem bits and a pty that refuses them.
#include "app/kivo_serial_monitor.h"
#include "serial/modem_lines.h"
#include "support/offscreen_screen.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"
#include "widgets/lamp_strip.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cerrno>

using namespace kivo;
using namespace kivo::test;

Q_DECLARE_METATYPE(OutputLines)

class TstPortLines : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    // At open: a drop is best effort and, after a refusal, not tried; a raise is
    // always tried and its refusal reported; a refused line is then as the
    // driver reports it, or dropped where it cannot tell.
    void linesAtOpen_data() {
        QTest::addColumn<OutputLines>("wanted");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<OutputLines>("in_force");
        QTest::addColumn<QStringList>("reported");
        const QStringList both{"set_dtr", "set_rts"};
        QTest::newRow("both dropped")
            << OutputLines{} << QStringList() << false << both << OutputLines{} << QStringList();
        QTest::newRow("both raised") << OutputLines{true, true} << QStringList() << false << both
                                     << OutputLines{true, true} << QStringList();
        QTest::newRow("no modem lines, both dropped")
            << OutputLines{} << both << false << QStringList{"set_dtr"} << OutputLines{} << QStringList();
        QTest::newRow("no modem lines, RTS raised")
            << OutputLines{false, true} << both << false << both << OutputLines{} << QStringList{"RTS"};
        QTest::newRow("no modem lines, DTR raised")
            << OutputLines{true, false} << both << false << QStringList{"set_dtr"} << OutputLines{}
            << QStringList{"DTR"};
        QTest::newRow("DTR refused, reported raised")
            << OutputLines{true, true} << QStringList{"set_dtr"} << true << both << OutputLines{true, true}
            << QStringList{"DTR"};
        QTest::newRow("RTS refused, reported dropped")
            << OutputLines{true, true} << QStringList{"set_rts"} << true << both << OutputLines{true, false}
            << QStringList{"RTS"};
    }
    void linesAtOpen() {
        QFETCH(OutputLines, wanted);
        QFETCH(QStringList, refused);
        QFETCH(bool, reports);
        QFETCH(QStringList, calls);
        QFETCH(OutputLines, in_force);
        QFETCH(QStringList, reported);
        auto record = std::make_shared<FakePortRecord>();
        if (reports)
            record->modem = ModemLines{true, false}; // what the driver says the lines are
        for (const QString& operation : refused)
            record->fail(operation, operation + QStringLiteral(" refused"));
        FakePort port(record);

        const OutputLinesChange change = set_output_lines_at_open(port, wanted);
        QCOMPARE(record->calls, calls);
        QCOMPARE(change.in_force, in_force);
        QStringList names;
        for (const LineRefusal& refusal : change.refusals) {
            names << output_line_name(refusal.line);
            QCOMPARE(refusal.error, QStringLiteral("set_%1 refused").arg(names.last().toLower()));
        }
        QCOMPARE(names, reported);
    }

    // The boxes start off, to the right of the baud rate, named for assistive tools;
    // the port row fits the window at its first size, and the lamps keep to the
    // right end of the mode row in both modes without the window growing.
    void controlsKeepToTheirRows() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QCOMPARE(rig->width(), 1340);
        const QRect baud = rig->baud_cb->geometry();
        QWidget* before = rig->baud_cb;
        for (const QString text : {"DTR", "RTS", "Auto-Reconnect"}) {
            QCheckBox* box = text == "DTR" ? rig->dtr_chk : text == "RTS" ? rig->rts_chk : rig->reconnect_chk;
            QCOMPARE(box->text(), text);
            QCOMPARE(box->accessibleName(), text);
            QVERIFY(!box->isChecked());
            QVERIFY(box->geometry().left() > before->geometry().right());
            QVERIFY(std::abs(box->geometry().center().y() - baud.center().y()) <= 1);
            QCOMPARE(box->size(), box->sizeHint());
            before = box;
        }
        QVERIFY(rig->reconnect_chk->geometry().right() <= rig->width() - 30);

        for (const bool hex : {true, false, true}) {
            rig->mode_switch->set_hex(hex);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCOMPARE(rig->width(), 1340);
            QCOMPARE(rig->input_lamps->geometry().right(), rig->width() - 31);
            QCOMPARE(rig->input_lamps->size(), rig->input_lamps->sizeHint());
            QWidget* last = hex ? static_cast<QWidget*>(rig->intv) : rig->line_cb;
            QVERIFY(rig->input_lamps->geometry().left() > last->geometry().right() + 15);
        }
    }

    // The boxes set the lines at connect, and every click reaches the line at once;
    // while closed, a click only changes what the next connect sets.
    void boxesReachTheLine() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig.fake->modem = ModemLines{}; // a line whose driver reports its modem bits
        rig->dtr_chk->click();
        QVERIFY(rig.fake->calls.isEmpty());
        QVERIFY(rig.connect_port());
        QCOMPARE(rig.fake->modem->dtr, true);
        QCOMPARE(rig.fake->modem->rts, false);
        const qsizetype lines = rig.line_count();

        rig->rts_chk->click();
        QCOMPARE(rig.fake->modem->rts, true);
        rig->dtr_chk->click();
        QCOMPARE(rig.fake->modem->dtr, false);
        QTest::keyClick(rig->rts_chk, Qt::Key_Space);
        QCOMPARE(rig.fake->modem->rts, false);
        QCOMPARE(rig.fake->dtr, (QList<bool>{true, false}));
        QCOMPARE(rig.fake->rts, (QList<bool>{false, true, false}));
        QCOMPARE(rig.line_count(), lines); // a change that worked is shown by its box alone
        QVERIFY(rig->_ser);
    }

    // A refused line gives one log line naming it and the error; its box shows the
    // state the line is in, and the connection stays. On a pty (no modem lines at
    // all) through the real port, and on a line whose driver reports the bits.
    void refusedLineIsReportedAndTheBoxFollowsIt_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("pty");
        QTest::addColumn<bool>("at_connect");
        for (const QString line : {"DTR", "RTS"})
            for (const bool pty : {true, false})
                for (const bool at_connect : {true, false})
                    QTest::addRow("%s, %s, %s", qPrintable(line), pty ? "pty" : "reporting line",
                                  at_connect ? "at connect" : "while connected")
                        << line << pty << at_connect;
    }
    void refusedLineIsReportedAndTheBoxFollowsIt() {
        QFETCH(QString, line);
        QFETCH(bool, pty);
        QFETCH(bool, at_connect);
        SerialRig rig(pty ? SerialRig::Ports::Pty : SerialRig::Ports::Fake);
        const bool dtr = line == QLatin1String("DTR");
        QCheckBox* box = dtr ? rig->dtr_chk : rig->rts_chk;
        QCheckBox* other = dtr ? rig->rts_chk : rig->dtr_chk;
        const QString operation = QStringLiteral("set_") + line.toLower();
        QString error = qt_error_string(ENOTTY);
        bool line_is_raised = false;
        if (!pty) {
            rig.fake->modem = ModemLines{};
            error = QStringLiteral("The request is not supported.");
            rig.fake->fail(operation, error);
            // The driver holds the line up whatever it is asked.
            (dtr ? rig.fake->modem->dtr : rig.fake->modem->rts) = true;
            line_is_raised = true;
        }
        if (at_connect) {
            box->click();
            QVERIFY(rig.connect_port());
        } else {
            QVERIFY(rig.connect_port());
            box->click();
        }
        const QString reported = QStringLiteral("[%1 Change Failed] %2").arg(line, error);
        const QStringList lines = rig.lines();
        QCOMPARE(lines.at(lines.size() - 2), reported);
        QCOMPARE(lines.count(reported), 1);
        QCOMPARE(box->isChecked(), line_is_raised);
        QVERIFY(!other->isChecked());
        QVERIFY(rig->_ser);
        QVERIFY(rig->read_timer->isActive());

        // The box put back is not taken for a new choice: nothing more is tried or logged.
        const qsizetype count = rig.line_count();
        QCoreApplication::processEvents();
        QCOMPARE(rig.line_count(), count);
        if (!pty)
            QCOMPARE(rig.fake->count(operation), at_connect ? 1 : 2);
    }

    // The lamps show the lines the device drives as the port poll reads them,
    // and nothing while no port is open or the port cannot tell (a pty).
    void inputLampsFollowThePortAtEachPoll() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig.fake->modem = ModemLines{false, false, true, false, true, false};
        QCOMPARE(rig->input_lamps->states(), std::nullopt);
        QVERIFY(rig.connect_port());
        QCOMPARE(rig->input_lamps->states(), (QList<bool>{true, false, true, false}));
        QCOMPARE(rig->input_lamps->accessibleDescription(),
                 QStringLiteral("CTS on, DSR off, DCD on, RI off"));

        rig.fake->modem->cts = false;
        rig.fake->modem->ri = true;
        const int reads = rig.fake->modem_reads;
        QCoreApplication::processEvents();
        QCOMPARE(rig->input_lamps->states(), (QList<bool>{true, false, true, false}));
        rig->_poll_ports();
        QCOMPARE(rig->input_lamps->states(), (QList<bool>{false, false, true, true}));
        QCOMPARE(rig.fake->modem_reads, reads + 1);

        rig->_toggle_connect();
        QCOMPARE(rig->input_lamps->states(), std::nullopt);
        QCOMPARE(rig->input_lamps->accessibleDescription(), QStringLiteral("not known"));

        SerialRig pty(SerialRig::Ports::Pty);
        QVERIFY(pty.connect_port());
        pty->_poll_ports();
        QCOMPARE(pty->input_lamps->states(), std::nullopt);
    }
};

int main(int argc, char** argv) {
    use_offscreen_screen(QSize(1400, 1000));
    QApplication app(argc, argv);
    TstPortLines test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_port_lines.moc"
