// Real USB adapters without flow control lose what arrives once the system's
// receive buffer is nearly full; a pseudo-terminal never does. These tests put
// an adapter model between the device and the line, and check that the window
// loses nothing although its own thread stalls.
#include "support/adapter_model.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace kivo;
using namespace kivo::test;

namespace {

// Numbered text lines, as many as fill `size` bytes.
QByteArray numbered_lines(qint64 size) {
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += "line " + QByteArray::number(i).rightJustified(7, '0') + " from the adapter 0123456789\r\n";
    return out;
}

} // namespace

class TstAdapterLoss : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    // The model throttles at 4,096 - 128 bytes waiting, unthrottles at 128,
    // and while throttled keeps only a FIFO's worth.
    void modelThrottlesAndDropsAsAnAdapterDoes() {
        AdapterModel model;
        QCOMPARE(model.step(0, 1000).deliver, qint64(1000));
        QCOMPARE(model.step(3967, 100).deliver, qint64(100));
        const AdapterModel::Step throttled = model.step(3968, 300);
        QCOMPARE(throttled.deliver, qint64(0));
        QCOMPARE(throttled.dropped, qint64(300 - AdapterModel::FIFO_BYTES));
        QCOMPARE(model.step(200, 10).dropped, qint64(10));
        QVERIFY(model.throttled());
        const AdapterModel::Step resumed = model.step(128, 5);
        QCOMPARE(resumed.deliver, AdapterModel::FIFO_BYTES + 5);
        QCOMPARE(model.throttles(), qint64(1));
        QCOMPARE(model.dropped(), qint64(54));
    }

    // On a real line that nobody reads, the model loses data within a
    // fraction of a second at 921,600 baud: the emulation bites.
    void unreadLineLosesData() {
        PtyDevice device;
        QVERIFY(device.is_open());
        const QByteArray stream = numbered_lines(46'080);
        const AdapterFeedResult fed = feed_through_adapter(
            device.master_fd(), device.slave_fd(), [&](qint64 at, qint64 n) { return stream.mid(at, n); },
            92'160, 0.5, stream.size());
        QVERIFY(fed.sent > 40'000);
        QVERIFY2(fed.dropped > 30'000, qPrintable(QString::number(fed.dropped)));
        QVERIFY(fed.throttles >= 1);
    }

    // A few seconds at 921,600 baud (92,160 B/s) through the adapter while the
    // window's thread stalls twice for 200 ms (four times what the system
    // buffers at that rate): nothing is dropped, and the monitor and the
    // record file hold every byte.
    void windowStallLosesNothing() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig->baud_cb->setCurrentText(QStringLiteral("921600"));
        QVERIFY(rig.connect_port());
        rig->rec_btn->click();
        QVERIFY(rig->_record_on);
        const QString record_path = rig->_record_path;
        rig->monitor->clear();

        const QByteArray stream = numbered_lines(3 * 92'160);
        std::atomic<bool> fed_all{false};
        AdapterFeedResult fed;
        std::thread device([&] {
            fed = feed_through_adapter(
                rig.device->master_fd(), rig.device->slave_fd(),
                [&](qint64 at, qint64 n) { return stream.mid(at, n); }, 92'160, 10.0, stream.size());
            fed_all = true;
        });
        for (int stall_at : {700, 1700})
            QTimer::singleShot(stall_at, rig.window.get(), [] { QThread::msleep(200); });

        QByteArray expected = stream;
        expected.replace("\r\n", "\n");
        QElapsedTimer waited;
        waited.start();
        while (!(fed_all && rig->monitor->plain_text().size() >= expected.size()) &&
               waited.elapsed() < 15'000)
            QTest::qWait(20);
        device.join();

        QCOMPARE(fed.dropped, qint64(0));
        QCOMPARE(fed.throttles, qint64(0));
        QCOMPARE(fed.delivered, stream.size());
        QVERIFY(rig->monitor->plain_text() == QString::fromLatin1(expected));
        rig->rec_btn->click();
        QFile record(record_path);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QVERIFY(record.readAll() == expected);
    }
};

QTEST_MAIN(TstAdapterLoss)
#include "tst_adapter_loss.moc"
