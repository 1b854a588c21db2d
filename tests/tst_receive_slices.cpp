// A fast device can leave far more waiting than one read should take: the
// monitor takes it in slices, lets the event loop run between them, and
// shows every byte in order.
#include "app/kivo_serial_monitor.h"
#include "serial/receive_buffer.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

class ReceiveSlicesTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void largeBacklogIsShownWholeInSlices_data() {
        QTest::addColumn<bool>("hex");
        QTest::newRow("ascii") << false;
        QTest::newRow("hex") << true;
    }
    void largeBacklogIsShownWholeInSlices() {
        QFETCH(bool, hex);
        SerialRig rig(SerialRig::Ports::Fake);
        rig->mode_switch->set_hex(hex);
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        rig->monitor->clear();

        QByteArray backlog;
        for (int i = 0; backlog.size() < 3 * READ_SLICE_BYTES; ++i)
            backlog += QByteArray::number(i).rightJustified(78, '.') + "\r\n";
        rig.fake->incoming = backlog;

        // Another event during the backlog still gets its turn between slices.
        bool other_event_ran = false;
        QTimer::singleShot(0, [&] { other_event_ran = true; });
        const int reads_before = rig.fake->count(QStringLiteral("read"));
        rig->_read_serial();
        QCOMPARE(rig.fake->count(QStringLiteral("read")) - reads_before, 1);
        QTRY_VERIFY(rig.fake->incoming.isEmpty());
        QVERIFY(other_event_ran);
        const qint64 slice = hex ? HEX_READ_SLICE_BYTES : READ_SLICE_BYTES;
        QCOMPARE(rig.fake->count(QStringLiteral("read")) - reads_before,
                 int((backlog.size() + slice - 1) / slice));

        if (hex) {
            rig.clocks->monotonic += 1.0;
            rig->_flush_hex_buffer();
            QString shown = rig->monitor->toPlainText();
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            QCOMPARE(shown.size(), 3 * backlog.size());
            QVERIFY(shown.startsWith(QStringLiteral("2E 2E 2E")));
        } else {
            QByteArray expected = backlog;
            expected.replace("\r\n", "\n");
            QCOMPARE(rig->monitor->toPlainText(), QString::fromLatin1(expected));
        }
    }

    void pauseStopsTheSlices() {
        SerialRig rig(SerialRig::Ports::Fake);
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        rig.fake->incoming = QByteArray(2 * READ_SLICE_BYTES, 'x');
        rig->_read_serial();
        rig->_toggle_stop();
        QTest::qWait(20);
        QCOMPARE(rig.fake->incoming.size(), READ_SLICE_BYTES);
    }

    // The port holds a pause's worth while paused and only a few slices
    // while reading, for the mode's slice size.
    void portHoldsAFewSlicesWhileReading() {
        SerialRig rig(SerialRig::Ports::Fake);
        QVERIFY(rig.connect_port());
        const qint64 ascii = RECEIVE_BUFFER_SLICES * READ_SLICE_BYTES;
        const qint64 hex = RECEIVE_BUFFER_SLICES * HEX_READ_SLICE_BYTES;
        QCOMPARE(rig.fake->read_buffer_limits, QList<qint64>{ascii});
        rig->_toggle_stop();
        rig->mode_switch->set_hex(true);
        rig->_toggle_stop();
        rig->mode_switch->set_hex(false);
        QCOMPARE(rig.fake->read_buffer_limits, (QList<qint64>{ascii, PAUSED_RECEIVE_BUFFER_BYTES,
                                                              PAUSED_RECEIVE_BUFFER_BYTES, hex, ascii}));
    }

    // On a real line: while the monitor reads, a flood waits in the system
    // (the device is held back) once a few slices are buffered, which keeps
    // what is on screen recent; while paused, the port takes far more, and
    // after Resume every byte is shown in order.
    void floodWaitsWhileReadingAndIsHeldWhilePaused() {
        SerialRig rig(SerialRig::Ports::Pty);
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        rig->monitor->clear();
        QByteArray flood;
        for (int i = 0; flood.size() < 3 * RECEIVE_BUFFER_SLICES * READ_SLICE_BYTES; ++i)
            flood += QByteArray::number(i).rightJustified(78, '.') + "\r\n";

        auto offer = [&](qsizetype& sent, int milliseconds) {
            QDeadlineTimer deadline(milliseconds);
            while (sent < flood.size() && !deadline.hasExpired()) {
                sent += rig.device->write_available(flood.mid(sent, 64 * 1024));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        };
        qsizetype sent = 0;
        offer(sent, 1500);
        QVERIFY2(sent < 2 * RECEIVE_BUFFER_SLICES * READ_SLICE_BYTES, qPrintable(QString::number(sent)));

        rig->_toggle_stop();
        offer(sent, 10000);
        QCOMPARE(sent, flood.size());

        rig->_toggle_stop();
        QByteArray expected = flood;
        expected.replace("\r\n", "\n");
        const QString wanted = QString::fromLatin1(expected);
        QDeadlineTimer deadline(20000);
        while (rig->monitor->plain_text().size() < wanted.size() + 60 && !deadline.hasExpired()) {
            rig->_read_serial();
            QCoreApplication::processEvents();
        }
        QString shown = rig->monitor->plain_text();
        shown.remove(QRegularExpression(QStringLiteral("\\[\\d\\d:\\d\\d:[^\\n]*\\[Logging [^\\n]*\\n")));
        QCOMPARE(shown.size(), wanted.size());
        QVERIFY(shown == wanted);
    }
};

QTEST_MAIN(ReceiveSlicesTest)
#include "tst_receive_slices.moc"
