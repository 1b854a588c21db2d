// Auto-Reconnect: a board that resets leaves and comes back under the same
// port name; the window waits for it at the port poll and connects again,
// with the recording going on into the same file. The device is a pty behind
// a symbolic link that the test points at a new pty when the board returns.
#include "app/kivo_serial_monitor.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

namespace {

int entries_in(const QString& folder) {
    return int(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

QStringList without_time(const QStringList& lines) {
    static const QRegularExpression time_prefix(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] "));
    QStringList result = lines;
    for (QString& line : result)
        line.remove(time_prefix);
    return result;
}

} // namespace

class TstReconnect : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    QTemporaryDir _links;

    // The port's name, which outlives every device behind it. Unique to this
    // process, so that parallel test runs do not share its lock.
    QString board_name() const {
        return _links.filePath(QStringLiteral("ttyKivoBoard%1").arg(QCoreApplication::applicationPid()));
    }

    // The board comes back: a new device behind the same name, listed again.
    static bool plug(SerialRig& rig, const QString& name) {
        rig.device = std::make_unique<PtyDevice>();
        QFile::remove(name);
        *rig.port_answer = QStringList{name};
        return rig.device->is_open() && QFile::link(rig.device->slave_path(), name);
    }
    // The board leaves: its device hangs up and its name is gone from the list.
    static void unplug(SerialRig& rig, const QString& name) {
        rig.device->close_master();
        QFile::remove(name);
        *rig.port_answer = QStringList();
    }

    // A rig whose one port is the board, connected with Auto-Reconnect on.
    static bool connect_board(SerialRig& rig, const QString& name) {
        if (!plug(rig, name))
            return false;
        rig->_poll_ports();
        rig->com_cb->setCurrentText(name);
        rig->reconnect_chk->click();
        if (!rig.connect_port())
            return false;
        rig->_poll_ports(); // a listing has shown the open port
        return true;
    }

    // A fake port COM7 that leaves the list: the poll takes it for lost.
    static void lose_fake_port(SerialRig& rig, const QStringList& left = {}) {
        *rig.port_answer = left;
        rig->_poll_ports();
    }

private slots:
    // Unplugged and back: the error and [Disconnected] as always, the wait, the
    // return at the first poll that lists the port, with the same baud rate and
    // mode; the record file holds everything received, with the lines of the
    // gap between, in the monitor's order.
    void unplugAndReplugReconnects_data() {
        QTest::addColumn<bool>("hex");
        QTest::newRow("ASCII") << false;
        QTest::newRow("HEX, a held line at the loss") << true;
    }
    void unplugAndReplugReconnects() {
        QFETCH(bool, hex);
        SerialRig rig(SerialRig::Ports::Pty);
        const QString name = board_name();
        rig->baud_cb->setCurrentText(QStringLiteral("9600"));
        rig->mode_switch->set_hex(hex);
        rig->rec_btn->click();
        const QString record_path = rig->_record_path;
        QVERIFY(connect_board(rig, name));

        QVERIFY(rig.device->write(hex ? QByteArray("\xAA\xBB") : QByteArray("before 1\r\nbefore 2\r\n")));
        QTRY_VERIFY(hex ? rig->_hex_buffer == "AA BB" : rig.lines().contains("before 2"));
        unplug(rig, name);
        rig->_poll_ports();
        QTRY_VERIFY(!rig->_ser);
        QVERIFY(rig.lines().contains(QStringLiteral("Waiting for %1 to return").arg(name)));
        const qsizetype waiting = rig.line_count();
        rig->_poll_ports();
        QCOMPARE(rig.line_count(), waiting); // a poll without the port says nothing

        QVERIFY(plug(rig, name));
        rig->_poll_ports();
        QVERIFY(rig->_ser); // at the first poll that lists it
        QVERIFY(rig->read_timer->isActive());
        QCOMPARE(rig->com_cb->currentText(), name);
        QCOMPARE(rig->mode_switch->is_hex(), hex);
        QVERIFY(rig.device->write(hex ? QByteArray("\xCC\xDD") : QByteArray("after\r\n")));
        QTRY_VERIFY(hex ? rig->_hex_buffer == "CC DD" : rig.lines().contains("after"));
        rig.clocks->monotonic += 1.0;
        rig->_flush_hex_buffer();
        rig->rec_btn->click();

        QFile record(record_path);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QStringList recorded = without_time(QString::fromUtf8(record.readAll()).split(u'\n'));
        QStringList expected = hex ? QStringList{"AA BB"} : QStringList{"before 1", "before 2"};
        const qsizetype error_line = expected.size();
        expected << QString() << "[Disconnected]" << QStringLiteral("Waiting for %1 to return").arg(name)
                 << QStringLiteral("%1 has returned").arg(name)
                 << QStringLiteral("[Connected] %1 @ 9600bps").arg(name) << (hex ? "CC DD" : "after") << "";
        QCOMPARE(recorded.size(), expected.size());
        QVERIFY2(recorded[error_line].startsWith(QStringLiteral("[Error] Read failed: ")),
                 qPrintable(recorded[error_line]));
        expected[error_line] = recorded[error_line];
        QCOMPARE(recorded, expected);

        // The monitor shows the same lines in the same order.
        const QStringList shown = rig.lines();
        const qsizetype from = shown.indexOf(expected.first());
        QVERIFY(from > 0);
        QCOMPARE(shown.mid(from, expected.size() - 1), expected.mid(0, expected.size() - 1));
    }

    // With the box off, a lost port ends the connection as it always has, and
    // its return is only shown in the list.
    void withoutAutoReconnectALostPortStaysClosed() {
        SerialRig rig(SerialRig::Ports::Fake);
        QVERIFY(rig.connect_port());
        rig->_poll_ports();
        lose_fake_port(rig);
        const QStringList lines = rig.lines();
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QStringList{"[Error] Read failed: COM7 is no longer present", "[Disconnected]", ""}));
        *rig.port_answer = QStringList{QStringLiteral("COM7")};
        rig->_poll_ports();
        QVERIFY(!rig->_ser);
        QCOMPARE(rig.lines(), lines);
        QCOMPARE(rig.fake->count("open"), 1);
    }

    // The port comes back as it went: baud rate, HEX line format, DTR and RTS.
    void reconnectSetsThePortAsBefore() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig->baud_cb->setCurrentText(QStringLiteral("57600"));
        rig->mode_switch->set_hex(true);
        rig->bits_cb->setCurrentText(QStringLiteral("7"));
        rig->parity_cb->setCurrentText(QStringLiteral("Even"));
        rig->dtr_chk->click();
        rig->rts_chk->click();
        rig->reconnect_chk->click();
        QVERIFY(rig.connect_port());
        rig->_poll_ports();
        lose_fake_port(rig);
        QVERIFY(!rig->_ser);
        rig.fake->calls.clear();

        *rig.port_answer = QStringList{QStringLiteral("COM7")};
        rig->_poll_ports();
        QVERIFY(rig->_ser);
        QCOMPARE(rig.fake->calls, (QStringList{"open", "set_dtr", "set_rts", "discard_input", "set_data_bits",
                                               "set_parity", "set_stop_bits"}));
        QCOMPARE(rig.fake->opened_name, QStringLiteral("COM7"));
        QCOMPARE(rig.fake->opened_baud, 57600);
        QCOMPARE(rig.fake->dtr, (QList<bool>{true, true}));
        QCOMPARE(rig.fake->rts, (QList<bool>{true, true}));
        QCOMPARE(rig.fake->data_bits, (QList<int>{7, 7}));
        QCOMPARE(rig.fake->parities, (QList<Parity>{Parity::Even, Parity::Even}));
        QCOMPARE(*rig.settle_pauses, (QList<int>{300, 300}));
    }

    // The user's Connect, another port chosen, or the box turned off ends the
    // wait with a line saying so; the port's return then changes nothing.
    void waitEnds_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Connect pressed") << "connect";
        QTest::newRow("another port chosen") << "choose";
        QTest::newRow("box turned off") << "box";
    }
    void waitEnds() {
        QFETCH(QString, action);
        SerialRig rig(SerialRig::Ports::Fake);
        *rig.port_answer = QStringList{"COM7", "COM8", "COM9"};
        rig->_poll_ports();
        rig->reconnect_chk->click();
        QVERIFY(rig.connect_port());
        rig->_poll_ports();
        lose_fake_port(rig, {"COM8", "COM9"});
        QVERIFY(rig.lines().contains("Waiting for COM7 to return"));
        QCOMPARE(rig->com_cb->currentText(), QStringLiteral("COM8"));

        if (action == "connect") {
            rig->conn_btn->click();
            QCOMPARE(rig.fake->opened_name, QStringLiteral("COM8"));
        } else if (action == "choose") {
            rig->com_cb->setFocus();
            QTest::keyClick(rig->com_cb, Qt::Key_Down);
            QCOMPARE(rig->com_cb->currentText(), QStringLiteral("COM9"));
        } else {
            rig->reconnect_chk->click();
        }
        QStringList lines = rig.lines();
        QCOMPARE(lines.count(QStringLiteral("Stopped waiting for COM7")), 1);
        const int opened = rig.fake->count("open");

        *rig.port_answer = QStringList{"COM7", "COM8", "COM9"};
        rig->_poll_ports();
        QCOMPARE(rig.fake->count("open"), opened);
        QCOMPARE(rig.lines(), lines);
        QCOMPARE(rig->_ser != nullptr, action == "connect");
    }

    // Choosing the lost port itself keeps the wait.
    void choosingTheLostPortKeepsTheWait() {
        SerialRig rig(SerialRig::Ports::Fake);
        *rig.port_answer = QStringList{"COM6", "COM7"};
        rig->_poll_ports();
        rig->com_cb->setCurrentText(QStringLiteral("COM7"));
        rig->reconnect_chk->click();
        QVERIFY(rig.connect_port());
        rig->_poll_ports();
        lose_fake_port(rig, {"COM6"});
        rig.fake->fail("open", "busy");
        *rig.port_answer = QStringList{"COM6", "COM7"};
        rig->_poll_ports(); // back, but busy: still waiting
        QCOMPARE(rig->com_cb->currentText(), QStringLiteral("COM6"));
        rig->com_cb->setFocus();
        QTest::keyClick(rig->com_cb, Qt::Key_Down);
        QCOMPARE(rig->com_cb->currentText(), QStringLiteral("COM7"));
        rig.fake->succeed("open");
        rig->_poll_ports();
        QVERIFY(rig->_ser);
        QVERIFY(!rig.lines().contains(QStringLiteral("Stopped waiting for COM7")));
    }

    // A port that is back but cannot be opened yet is tried at every poll and
    // at no other time; each error is told once however often it comes.
    void unopenablePortIsTriedAtEachPollAndToldOnce() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig->reconnect_chk->click();
        QVERIFY(rig.connect_port());
        rig->_poll_ports();
        lose_fake_port(rig);
        const int listings = *rig.listings;
        const qsizetype waiting = rig.line_count();

        *rig.port_answer = QStringList{QStringLiteral("COM7")};
        int polls = 0;
        const auto poll_with = [&](const QString& error) {
            rig.fake->fail("open", error);
            rig->_poll_ports();
            ++polls;
            QCoreApplication::processEvents(); // nothing retries between polls
        };
        for (const char* error : {"Permission denied", "Permission denied", "Permission denied",
                                  "Device or resource busy", "Permission denied", "Device or resource busy"})
            poll_with(QString::fromLatin1(error));
        QCOMPARE(rig.fake->count("open"), 1 + polls);
        QCOMPARE(*rig.listings - listings, polls);
        QCOMPARE(rig.lines().mid(waiting - 1),
                 (QStringList{"[Reconnect Failed] Failed to open serial port: Permission denied",
                              "[Reconnect Failed] Failed to open serial port: Device or resource busy", ""}));

        rig.fake->succeed("open");
        rig->_poll_ports();
        QVERIFY(rig->_ser);
        QCOMPARE(rig.lines().at(rig.line_count() - 3), QStringLiteral("COM7 has returned"));
    }

    // Ten boards reset: every device and thread of a connection goes with it.
    void tenCyclesLeaveNoDescriptorOrThread() {
        SerialRig rig(SerialRig::Ports::Pty);
        const QString name = board_name();
        QVERIFY(connect_board(rig, name));
        int descriptors = 0;
        int threads = 0;
        for (int cycle = 0; cycle <= 10; ++cycle) {
            const QByteArray line = QByteArray("cycle ") + QByteArray::number(cycle) + "\r\n";
            QVERIFY(rig.device->write(line));
            QTRY_VERIFY(rig.lines().contains(QString::fromLatin1(line.trimmed())));
            unplug(rig, name);
            rig->_poll_ports();
            QTRY_VERIFY(!rig->_ser);
            QVERIFY(plug(rig, name));
            rig->_poll_ports();
            QVERIFY2(rig->_ser, qPrintable(QStringLiteral("cycle %1").arg(cycle)));
            QCoreApplication::processEvents();
            if (cycle == 0) { // the first one warms up what stays for the run
                descriptors = entries_in(QStringLiteral("/proc/self/fd"));
                threads = entries_in(QStringLiteral("/proc/self/task"));
            }
        }
        QCOMPARE(entries_in(QStringLiteral("/proc/self/fd")), descriptors);
        QCOMPARE(entries_in(QStringLiteral("/proc/self/task")), threads);
        QCOMPARE(rig.lines().count(QStringLiteral("%1 has returned").arg(name)), 11);
    }
};

QTEST_MAIN(TstReconnect)
#include "tst_reconnect.moc"
