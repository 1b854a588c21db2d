// A fast device can leave far more waiting than one read should take: the
// monitor takes it in slices, lets the event loop run between them, and
// shows every byte in order.
#include "app/kivo_serial_monitor.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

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
        const qint64 slice = hex ? READ_SLICE_BYTES / 3 : READ_SLICE_BYTES;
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
};

QTEST_MAIN(ReceiveSlicesTest)
#include "tst_receive_slices.moc"
