// Connecting, disconnecting, baud rate and line format, and the port poll.
#include "app/kivo_serial_monitor.h"
#include "serial/line_settings.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"
#include "widgets/status_led.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

// The data tables carry these types through QVariant, and QFETCH must name exactly the type given
// to addColumn.
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(QList<std::optional<QStringList>>)

class TstSerialConnection : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    // The full set of signs that the port is closed, shared by the normal disconnect and the
    // failed open. A failing check returns from this helper only: the test is marked failed, but
    // its caller runs on.
    static void verify_closed_look(SerialRig& rig) {
        QVERIFY(!rig->_ser);
        QVERIFY(!rig->read_timer->isActive());
        QCOMPARE(rig->conn_btn->text(), QStringLiteral("Connect"));
        QCOMPARE(rig->conn_btn->objectName(), QStringLiteral("conn_off"));
        QCOMPARE(rig->led->color(), QColor("#bbb"));
    }

private slots:
    // Runs the whole cycle over a real pseudo-terminal, so the open, the log lines and the widget
    // states are checked against an actual device path rather than the fake port.
    void connectsToAPtyAndDisconnects() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig->baud_cb->setCurrentText(QStringLiteral("9600"));
        // The monitor's text ends in a newline, so its last line is empty and the next log text
        // starts there. That is why the comparison below begins at before - 1, and why other tests
        // find the newest log line at line_count() - 2.
        const qsizetype before = rig.line_count();
        QVERIFY(rig.connect_port());
        // One settling pause of 300 ms is recorded per successful connect; a refused open records
        // none.
        QCOMPARE(*rig.settle_pauses, QList<int>{300});
        QCOMPARE(rig->conn_btn->text(), QStringLiteral("Disconnect"));
        QCOMPARE(rig->conn_btn->objectName(), QStringLiteral("conn_on"));
        QCOMPARE(rig->led->color(), QColor("#00ff7f"));
        QVERIFY(rig->read_timer->isActive());
        QCOMPARE(rig->read_timer->interval(), 80);
        // The pty refuses DTR and RTS; that is tolerated silently.
        QCOMPARE(rig.lines().mid(before - 1),
                 (QStringList{QStringLiteral("[Connected] %1 @ 9600bps").arg(rig.device->slave_path()), ""}));

        rig->_toggle_connect();
        verify_closed_look(rig);
        QCOMPARE(rig.lines().at(rig.line_count() - 2), QStringLiteral("[Disconnected]"));
    }

    // Pins the exact order of port calls at connect: the modem lines and the input discard come
    // first, then the line format. Each list holds a single entry, so a setting applied twice
    // would fail here as well.
    void connectSequenceOnTheWire() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig->baud_cb->setCurrentText(QStringLiteral("57600"));
        QVERIFY(rig.connect_port());
        QCOMPARE(rig.fake->opened_name, QStringLiteral("COM7"));
        QCOMPARE(rig.fake->opened_baud, 57600);
        QCOMPARE(rig.fake->calls, (QStringList{"open", "set_dtr", "set_rts", "discard_input", "set_data_bits",
                                               "set_parity", "set_stop_bits"}));
        QCOMPARE(rig.fake->dtr, QList<bool>{false});
        QCOMPARE(rig.fake->rts, QList<bool>{false});
        // Outside HEX mode the format is fixed at 8 data bits, no parity and 1 stop bit.
        QCOMPARE(rig.fake->data_bits, QList<int>{8});
        QCOMPARE(rig.fake->parities, QList<Parity>{Parity::None});
        QCOMPARE(rig.fake->stop_bits, QList<StopBits>{StopBits::One});
    }

    // Two separate optional steps fail here. The DTR refusal skips RTS, the discard has its own
    // failure, and neither may keep the port from opening or the [Connected] line from being
    // logged.
    void refusedModemLinesAndDiscardDoNotStopTheConnect() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig.fake->fail("set_dtr", "no modem lines");
        rig.fake->fail("discard_input", "cannot discard");
        QVERIFY(rig.connect_port());
        QCOMPARE(rig.fake->count("set_rts"), 0); // one best-effort step: DTR failing ends it
        QVERIFY(rig.lines().at(rig.line_count() - 2).startsWith("[Connected] COM7 @ 115200bps"));
    }

    void openFailureShowsTheLibraryText_data() {
        QTest::addColumn<bool>("real_port");
        QTest::newRow("fake port refuses") << false;
        QTest::newRow("real port absent") << true;
    }
    // Runs the same expectations against a scripted refusal and a real missing device, so the
    // fake's error path is held to what the real port reports.
    void openFailureShowsTheLibraryText() {
        QFETCH(bool, real_port);
        SerialRig rig(real_port ? SerialRig::Ports::Pty : SerialRig::Ports::Fake);
        QString port = QStringLiteral("COM7");
        QString reason = QStringLiteral("Access is denied.");
        if (real_port) {
            port = QStringLiteral("/dev/kivo-no-such-port");
            // The expected text is taken from the system for ENOENT instead of being spelled out,
            // so it matches the platform's own wording.
            reason = qt_error_string(ENOENT);
            // The path has to be in the list first: setCurrentText on a combo that is not editable
            // selects only an existing item.
            rig->com_cb->addItem(port);
            rig->com_cb->setCurrentText(port);
        } else {
            rig.fake->fail("open", reason);
        }
        const QString before = rig->monitor->toPlainText();
        // The failure is reported in a message box, so the toggle runs inside a helper that closes
        // the boxes and returns what they showed.
        const auto shown = run_closing_messages([&] { rig->_toggle_connect(); });
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Connection Failed"));
        QCOMPARE(shown[0].text,
                 QStringLiteral("Failed to open %1: Failed to open serial port: %2").arg(port, reason));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        verify_closed_look(rig);
        // A failed open is told in the box alone; the monitor gets no line, and the settling pause
        // is never reached.
        QCOMPARE(rig->monitor->toPlainText(), before);
        QVERIFY(rig.settle_pauses->isEmpty());
    }

    // Follows the rate through four situations: chosen while closed, changed while open, refused
    // by the port, and refused after a reconnect at another rate.
    void baudChange() {
        SerialRig rig(SerialRig::Ports::Fake);
        const qsizetype before = rig.line_count();
        rig->baud_cb->setCurrentText(QStringLiteral("9600")); // not connected: read at the next connect
        QCOMPARE(rig.line_count(), before);
        QVERIFY(rig.connect_port());
        QCOMPARE(rig.fake->opened_baud, 9600);

        rig->baud_cb->setCurrentText(QStringLiteral("230400"));
        // The opening rate travels with the open call, so this list holds only rates changed
        // afterwards, and only those the port accepted.
        QCOMPARE(rig.fake->baud_rates, QList<qint32>{230400});
        QCOMPARE(rig.lines().at(rig.line_count() - 2), QStringLiteral("[Baud Changed] 230400bps applied"));

        // Refused: the combo shows the rate in force again, which is neither
        // applied again nor logged a second time.
        rig.fake->fail("set_baud_rate", "Invalid argument");
        // Putting the combo back changes its text again, which could trigger the change handler a
        // second time. Exactly one added line shows that the return to 230400 is not treated as a
        // new request.
        const qsizetype lines = rig.line_count();
        rig->baud_cb->setCurrentText(QStringLiteral("460800"));
        QCOMPARE(rig.line_count(), lines + 1);
        QCOMPARE(rig.lines().at(rig.line_count() - 2),
                 QStringLiteral("[Baud Change Failed] Invalid argument"));
        QVERIFY(rig->_ser);
        QCOMPARE(rig->baud_cb->currentText(), QStringLiteral("230400"));
        // The two calls are 230400 and the refused 460800; a third would mean the restored rate
        // was sent to the port again.
        QCOMPARE(rig.fake->count("set_baud_rate"), 2);
        QCOMPARE(rig.fake->baud_rates, QList<qint32>{230400});

        // Calls the handler directly with text that is no number; it must add no log line.
        rig->_on_baud_changed(QStringLiteral("fast")); // not a number: ignored
        QCOMPARE(rig.line_count(), lines + 1);

        // The rate in force at connect is the one the combo goes back to.
        rig->_toggle_connect();
        // A scripted failure lasts until it is lifted, so it is cleared here and set again after
        // the reconnect.
        rig.fake->succeed("set_baud_rate");
        rig->baud_cb->setCurrentText(QStringLiteral("9600"));
        QVERIFY(rig.connect_port());
        rig.fake->fail("set_baud_rate", "Invalid argument");
        rig->baud_cb->setCurrentText(QStringLiteral("300"));
        // The last rate accepted by a change was 230400, so ending at 9600 proves that a connect
        // replaces the remembered rate.
        QCOMPARE(rig->baud_cb->currentText(), QStringLiteral("9600"));
    }

    // The rates of USB adapters above 921,600 baud: a line opens at them and
    // changes to them like any other, and one its driver refuses leaves the
    // rate in force shown.
    void ratesAboveTheClassicOnes() {
        // The pty half shows that the system takes these rates for real and that data still
        // arrives afterwards; the fake half below covers the refusal, which is scripted.
        SerialRig pty(SerialRig::Ports::Pty);
        pty->baud_cb->setCurrentText(QStringLiteral("3000000"));
        QVERIFY(pty.connect_port());
        QCOMPARE(pty.lines().at(pty.line_count() - 2),
                 QStringLiteral("[Connected] %1 @ 3000000bps").arg(pty.device->slave_path()));
        pty->baud_cb->setCurrentText(QStringLiteral("1000000"));
        QCOMPARE(pty.lines().at(pty.line_count() - 2), QStringLiteral("[Baud Changed] 1000000bps applied"));
        // Without this the window's own read timer could take the bytes before the explicit read
        // below, and the wait for 6 waiting bytes (\"fast\" plus CR and LF) would fail.
        pty.take_over_timers();
        QVERIFY(pty.device->write("fast\r\n"));
        QVERIFY(pty.wait_waiting(6));
        pty->_read_serial();
        QCOMPARE(pty.lines().at(pty.line_count() - 2), QStringLiteral("fast"));

        SerialRig rig(SerialRig::Ports::Fake);
        rig->baud_cb->setCurrentText(QStringLiteral("921600"));
        QVERIFY(rig.connect_port());
        rig.fake->fail("set_baud_rate", "Invalid argument");
        rig->baud_cb->setCurrentText(QStringLiteral("3000000"));
        QCOMPARE(rig.lines().at(rig.line_count() - 2),
                 QStringLiteral("[Baud Change Failed] Invalid argument"));
        QCOMPARE(rig->baud_cb->currentText(), QStringLiteral("921600"));
        rig.fake->succeed("set_baud_rate");
        rig->baud_cb->setCurrentText(QStringLiteral("2000000"));
        // Neither the opening rate 921600 nor the refused 3000000 is in the list, so the accepted
        // 2000000 stands alone.
        QCOMPARE(rig.fake->baud_rates, QList<qint32>{2000000});
    }

    // The HEX combos reach the port only at a mode change or a connect.
    void lineFormatFollowsTheMode() {
        // The mode is switched before connecting, so the connect itself must apply the combos' 7
        // data bits, even parity and 1.5 stop bits instead of the ASCII format.
        SerialRig rig(SerialRig::Ports::Fake);
        rig->mode_switch->set_hex(true);
        rig->bits_cb->setCurrentText("7");
        rig->parity_cb->setCurrentText("Even");
        rig->stop_cb->setCurrentText("1.5");
        QVERIFY(rig.connect_port());
        QCOMPARE(rig.fake->data_bits, QList<int>{7});
        QCOMPARE(rig.fake->parities, QList<Parity>{Parity::Even});
        QCOMPARE(rig.fake->stop_bits, QList<StopBits>{StopBits::OneAndHalf});

        rig->bits_cb->setCurrentText("5");
        // Still the single entry from the connect: choosing 5 changes the combo but makes no port
        // call.
        QCOMPARE(rig.fake->data_bits, QList<int>{7});

        rig->mode_switch->set_hex(false);
        // Leaving HEX writes 8, none and 1 whatever the combos show. Going back reads the combos
        // afresh, so the 5 chosen earlier takes effect only then.
        QCOMPARE(rig.fake->data_bits, (QList<int>{7, 8}));
        QCOMPARE(rig.fake->parities, (QList<Parity>{Parity::Even, Parity::None}));
        QCOMPARE(rig.fake->stop_bits, (QList<StopBits>{StopBits::OneAndHalf, StopBits::One}));
        rig->mode_switch->set_hex(true);
        QCOMPARE(rig.fake->data_bits.last(), 5);
    }

    // A refused setting is logged in the mode's words, and what was set
    // before it is put back: the port keeps the format it had.
    void refusedLineFormatIsLoggedAndUndone() {
        // Starts from the ASCII format set at connect and asks for 7, odd and 2. The stop bits are
        // refused last, when data bits and parity have already been changed and need undoing.
        SerialRig rig(SerialRig::Ports::Fake);
        QVERIFY(rig.connect_port());
        rig->bits_cb->setCurrentText("7");
        rig->parity_cb->setCurrentText("Odd");
        rig.fake->fail("set_stop_bits", "The parameter is incorrect.");
        rig->stop_cb->setCurrentText("2");
        // Drops the calls made by the connect, so the list below holds the mode change alone.
        rig.fake->calls.clear();
        rig->mode_switch->set_hex(true);
        QCOMPARE(rig.lines().at(rig.line_count() - 2),
                 QStringLiteral("[HEX Format Apply Failed] The parameter is incorrect."));
        // The first three calls are the attempt, the last two the undo in reverse order. The stop
        // bits are not written back, because the refused call left them as they were.
        QCOMPARE(rig.fake->calls, (QStringList{"set_data_bits", "set_parity", "set_stop_bits", "set_parity",
                                               "set_data_bits"}));
        QCOMPARE(rig.fake->format_data_bits, 8);
        QCOMPARE(rig.fake->format_parity, Parity::None);
        QVERIFY(rig->_ser);

        // The next change starts from the format the port really has.
        rig.fake->succeed("set_stop_bits");
        rig.fake->fail("set_parity", "busy");
        rig->mode_switch->set_hex(false);
        rig.fake->calls.clear();
        rig->mode_switch->set_hex(true);
        QCOMPARE(rig.lines().at(rig.line_count() - 2), QStringLiteral("[HEX Format Apply Failed] busy"));
        // With parity refused second, only the data bits were changed, so a single undo call
        // follows and the stop bits are never tried.
        QCOMPARE(rig.fake->calls, (QStringList{"set_data_bits", "set_parity", "set_data_bits"}));
        QCOMPARE(rig.fake->format_data_bits, 8);
        QCOMPARE(rig.fake->format_stop_bits, StopBits::One);
        // The port already has 8 data bits and no parity here, yet the refusal is logged: a return
        // to ASCII calls the port even when the values are already in force.
        rig.fake->fail("set_data_bits", "busy");
        rig->mode_switch->set_hex(false);
        QCOMPARE(rig.lines().at(rig.line_count() - 2), QStringLiteral("[ASCII Format Restore Failed] busy"));
    }

    // A driver that checks data and stop bits together (1.5 stop bits only
    // with 5 data bits, 2 never with 5) gets the fields in an order that
    // passes only through combinations it takes, at connect and at each mode
    // change: no refusal, no log line.
    void strictDriverTakesTheModeChanges_data() {
        // The bits and stop columns hold combo texts, not numbers, because the test both selects
        // them in the window and passes them to hex_line_format.
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("stop");
        QTest::newRow("5 data bits, 1.5 stop bits") << "5"
                                                    << "1.5";
        QTest::newRow("5 data bits, 1 stop bit") << "5"
                                                 << "1";
        QTest::newRow("8 data bits, 2 stop bits") << "8"
                                                  << "2";
    }
    // A fixed order of fields cannot pass. From 8 data bits and 1 stop bit to 5 and 1.5, the data
    // bits must go first, since 8 with 1.5 is refused; on the way back the stop bits must go
    // first, for the same reason.
    void strictDriverTakesTheModeChanges() {
        QFETCH(QString, bits);
        QFETCH(QString, stop);
        SerialRig rig(SerialRig::Ports::Fake);
        rig.fake->strict_line_format = true;
        rig->mode_switch->set_hex(true);
        rig->bits_cb->setCurrentText(bits);
        rig->parity_cb->setCurrentText("Even");
        rig->stop_cb->setCurrentText(stop);
        const LineFormat hex = hex_line_format(bits, "Even", stop);
        // Reads the fake's current fields at each call, so the same lambda serves after the
        // connect and after both mode changes.
        const auto in_force = [&rig] {
            return LineFormat{rig.fake->format_data_bits, rig.fake->format_parity,
                              rig.fake->format_stop_bits};
        };
        QVERIFY(rig.connect_port());
        QCOMPARE(in_force(), hex);
        rig->mode_switch->set_hex(false);
        QCOMPARE(in_force(), ascii_line_format());
        rig->mode_switch->set_hex(true);
        QCOMPARE(in_force(), hex);
        // Both refusal messages, for applying HEX and for restoring ASCII, contain this word, so
        // one search covers every step above. A refusal that was later put right would still leave
        // its line here.
        for (const QString& line : rig.lines())
            QVERIFY2(!line.contains(QStringLiteral("Format")), qPrintable(line));
    }

    // A pty only does 8 data bits without parity: the driver's own refusal is shown.
    void ptyRefusesSevenDataBits() {
        // The combo is set before the mode switch, since the switch is what reads it. The expected
        // text comes from the system's wording for EINVAL, and the refusal must leave the port
        // open.
        SerialRig rig(SerialRig::Ports::Pty);
        QVERIFY(rig.connect_port());
        rig->bits_cb->setCurrentText("7");
        rig->mode_switch->set_hex(true);
        QCOMPARE(rig.lines().at(rig.line_count() - 2),
                 QStringLiteral("[HEX Format Apply Failed] %1").arg(qt_error_string(EINVAL)));
        QVERIFY(rig->_ser);
    }

    void pollRefillsTheCombo_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("chosen");
        // An absent value means the listing failed, while a present but empty list means there are
        // no ports. The last two rows depend on the difference: the first falls back to nine COM
        // names, the second empties the combo.
        QTest::addColumn<std::optional<QStringList>>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("expected_choice");
        const QStringList two{"/dev/ttyUSB0", "/dev/ttyUSB1"};
        QTest::newRow("new port added where the library puts it, choice stays")
            << two << "/dev/ttyUSB1"
            << std::optional(QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"})
            << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"} << "/dev/ttyUSB1";
        QTest::newRow("chosen port unplugged: first remaining")
            << two << "/dev/ttyUSB1" << std::optional(QStringList{"/dev/ttyUSB0"})
            << QStringList{"/dev/ttyUSB0"} << "/dev/ttyUSB0";
        QTest::newRow("same names reordered: refilled, choice stays")
            << two << "/dev/ttyUSB0" << std::optional(QStringList{"/dev/ttyUSB1", "/dev/ttyUSB0"})
            << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB0"} << "/dev/ttyUSB0";
        QTest::newRow("failure: COM3 to COM11")
            << two << "/dev/ttyUSB0" << std::optional<QStringList>()
            << QStringList{"COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10", "COM11"}
            << "COM3";
        QTest::newRow("no ports: empty combo")
            << two << "/dev/ttyUSB0" << std::optional(QStringList()) << QStringList() << QString();
    }
    // Polls twice: the first poll brings the combo to the row's starting list, the second delivers
    // the answer under test.
    void pollRefillsTheCombo() {
        QFETCH(QStringList, shown);
        QFETCH(QString, chosen);
        QFETCH(std::optional<QStringList>, answer);
        QFETCH(QStringList, expected);
        QFETCH(QString, expected_choice);
        SerialRig rig(SerialRig::Ports::Fake);
        *rig.port_answer = shown;
        rig->_poll_ports();
        rig->com_cb->setCurrentText(chosen);
        *rig.port_answer = answer;
        int changes = 0;
        // Connected only after the starting list and choice are in place, so the counter sees the
        // second poll alone.
        connect(rig->com_cb, &QComboBox::currentTextChanged, this, [&changes] { ++changes; });
        rig->_poll_ports();
        QStringList items;
        for (int i = 0; i < rig->com_cb->count(); ++i)
            items.append(rig->com_cb->itemText(i));
        QCOMPARE(items, expected);
        QCOMPARE(rig->com_cb->currentText(), expected_choice);
        // The remembered list must equal what the combo shows, even for the fallback names,
        // because later polls are compared with it.
        QCOMPARE(rig->_last_ports, expected);
        QCOMPARE(changes, 0); // signals blocked while refilling
    }

    // Edits an item behind the window's back as a marker: the poll compares the lister's answer
    // with the remembered list, not with the combo's texts, so the edit survives an identical
    // answer.
    void pollLeavesAnUnchangedListAlone() {
        SerialRig rig(SerialRig::Ports::Fake);
        *rig.port_answer = QStringList{"A", "B"};
        rig->_poll_ports(); // the first poll refills even the list already shown
        rig->com_cb->setCurrentIndex(1);
        rig->com_cb->setItemText(0, "edited"); // a refill would undo this
        rig->_poll_ports();
        QCOMPARE(rig->com_cb->itemText(0), QStringLiteral("edited"));
        QCOMPARE(rig->com_cb->currentText(), QStringLiteral("B"));
    }

    // Builds the window directly, because the lister must already throw while the constructor
    // fills the combo. The exception has to be caught there and handled like a failed listing,
    // giving the nine names COM3 to COM11.
    void pollSurvivesAThrowingLister() {
        auto clocks = std::make_shared<ManualClocks>();
        MonitorSeams seams = test_seams(clocks);
        seams.port_lister = []() -> std::optional<QStringList> {
            throw std::runtime_error("no enumeration");
        };
        KivoSerialMonitor window(seams);
        QCOMPARE(window.com_cb->count(), 9);
        QCOMPARE(window.com_cb->currentText(), QStringLiteral("COM3"));
    }

    // The open port's device leaves the port list: a read failure, once, and
    // what the device sent before it went is shown first, by the read ticks. While paused it
    // waits for Resume, as a failed read does. A port that no working listing
    // showed proves nothing by its absence, and a failed listing says nothing.
    void openPortLeavingTheListIsAReadFailure_data() {
        QTest::addColumn<QList<std::optional<QStringList>>>("polls");
        QTest::addColumn<int>("resume_before"); // paused from the connect until this poll; -1: never paused
        QTest::addColumn<int>("fails_at");      // the poll that reports it; -1: none
        const QStringList both{"/dev/ttyS0", "/dev/ttyUSB0"};
        const QStringList other{"/dev/ttyS0"};
        using Polls = QList<std::optional<QStringList>>;
        // The absence shows at poll 1, right after a poll that listed the port. The two further
        // polls check that the failure is not reported again.
        QTest::newRow("unplugged") << Polls{both, other, other, other} << -1 << 1;
        QTest::newRow("still listed, in another place")
            << Polls{both, QStringList{"/dev/ttyUSB0"}} << -1 << -1;
        QTest::newRow("listing fails") << Polls{both, std::nullopt, std::nullopt} << -1 << -1;
        // The port was listed before it was opened, by the poll in the test's setup. That must not
        // count: only a listing made while the port is open makes its later absence a sign of
        // removal.
        QTest::newRow("never listed while open") << Polls{other, other} << -1 << -1;
        // The port is missing from poll 1 on, but nothing is reported at polls 1 and 2. The resume
        // comes just before poll 3, which then shows the pending bytes and the failure together.
        QTest::newRow("unplugged while paused") << Polls{both, other, other, other} << 3 << 3;
    }
    void openPortLeavingTheListIsAReadFailure() {
        QFETCH(QList<std::optional<QStringList>>, polls);
        QFETCH(int, resume_before);
        QFETCH(int, fails_at);
        SerialRig rig(SerialRig::Ports::Fake);
        *rig.port_answer = QStringList{"/dev/ttyS0", "/dev/ttyUSB0"};
        rig->_poll_ports();
        rig->com_cb->setCurrentText("/dev/ttyUSB0");
        QVERIFY(rig.connect_port());
        // Comes after the connect, which starts the read timer; from here on polls and reads
        // happen only where the loop calls them, so each result belongs to a known poll.
        rig.take_over_timers();
        if (resume_before >= 0)
            rig->_toggle_stop();
        // Waiting from the start: an unpaused row shows it at the first read tick, the paused row
        // only after the resume. Either way it must stand directly before the failure line.
        rig.fake->incoming = "last words\n";
        const QString failure = QStringLiteral("[Error] Read failed: /dev/ttyUSB0 is no longer present");
        for (int poll = 0; poll < polls.size(); ++poll) {
            // A value of -1 never equals a poll index, so rows that were never paused skip this.
            if (poll == resume_before)
                rig->_toggle_stop();
            *rig.port_answer = polls[poll];
            rig->_poll_ports();
            rig->_read_serial(); // the read tick after the poll
            const QStringList lines = rig.lines();
            // The port must stay open up to the reporting poll and be closed from it onwards; with
            // -1 it stays open throughout.
            QCOMPARE(bool(rig->_ser), fails_at < 0 || poll < fails_at);
            if (poll == fails_at)
                QCOMPARE(lines.mid(lines.size() - 4),
                         (QStringList{"last words", failure, "[Disconnected]", QString()}));
            // Counted after each poll, not just at the end, so both an early report and a repeated
            // one are caught.
            QCOMPARE(lines.count(failure), fails_at >= 0 && poll >= fails_at ? 1 : 0);
        }
    }
};

// The rig builds real widgets, so this needs the main function that creates a full QApplication.
QTEST_MAIN(TstSerialConnection)
#include "tst_serial_connection.moc"
