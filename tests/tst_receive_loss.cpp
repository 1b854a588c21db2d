// Data the system lost before the program could read it: the driver's count
// becomes one warning line per burst of loss; a port that cannot count says
// nothing.
#include "serial/reader/loss_watch.h"
#include "support/serial_rig.h"

#include <QTest>

using namespace kivo;
using namespace kivo::test;

using Counts = QList<std::optional<ReceiveLoss>>;
using Lines = QList<std::optional<QString>>;

class TstReceiveLoss : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    static std::optional<ReceiveLoss> bytes(qint64 n) { return ReceiveLoss{n, 0}; }

private slots:
    // Each count is one look at the port, and the line at the same index is what that look must
    // return. The expected lines come from loss_warning_line() itself, so these rows check timing
    // and amount, while lineNamesTheBytesLost() checks the wording.
    void oneLinePerBurst_data() {
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<Lines>("lines");
        const auto line = [](qint64 n) { return std::optional(loss_warning_line(ReceiveLoss{n, 0})); };
        const std::optional<QString> none;
        QTest::newRow("losses before the port opened are no news")
            << Counts{bytes(500), bytes(500)} << Lines{none, none};
        // The first count is the base. Looks that find a rise stay silent, and the first one that
        // finds no change reports 31 - 0 = 31.
        QTest::newRow("a burst over three looks, told when it ends")
            << Counts{bytes(0), bytes(10), bytes(30), bytes(31), bytes(31)}
            << Lines{none, none, none, none, line(31)};
        // A reported burst moves the base: the second line says 7 - 5 = 2, not 7.
        QTest::newRow("two bursts, two lines") << Counts{bytes(0), bytes(5), bytes(5), bytes(7), bytes(7)}
                                               << Lines{none, none, line(5), none, line(2)};
        QTest::newRow("a port that cannot count") << Counts{std::nullopt, std::nullopt} << Lines{none, none};
        // A fall from 100 to 3 is neither a loss nor a negative one; counting goes on from 3.
        QTest::newRow("a count the driver reset is the new base")
            << Counts{bytes(100), bytes(3), bytes(3)} << Lines{none, none, none};
        QTest::newRow("a loss without a count")
            << Counts{ReceiveLoss{0, 0}, ReceiveLoss{0, 1}, ReceiveLoss{0, 1}}
            << Lines{none, none, std::optional(loss_warning_line(ReceiveLoss{0, 1}))};
    }
    void oneLinePerBurst() {
        QFETCH(Counts, counts);
        QFETCH(Lines, lines);
        LossWatch watch;
        for (qsizetype i = 0; i < counts.size(); ++i)
            QCOMPARE(watch.look(counts[i]), lines[i]);
        // No row ends in the middle of a burst, so finish() has nothing left to tell.
        QCOMPARE(watch.finish(), std::nullopt);
    }

    void lineNamesTheBytesLost() {
        QCOMPARE(loss_warning_line(ReceiveLoss{1234, 0}),
                 QStringLiteral("[Warning] Received data lost: the port reported 1234 bytes lost (overrun)"));
        // With zero bytes the line gives no number, even though the second field is 2.
        QCOMPARE(loss_warning_line(ReceiveLoss{0, 2}),
                 QStringLiteral("[Warning] Received data lost: the port reported an overrun"));
    }

    // The window looks at every read tick, also while paused, and tells a
    // burst still running when the port closes.
    void windowWritesTheWarningLine() {
        SerialRig rig(SerialRig::Ports::Fake);
        // Must be set before connecting, so that the 7 becomes the base and the later 47 means 40
        // lost.
        rig.fake->loss = bytes(7); // from before this program opened the port
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        const QString lost_40 = loss_warning_line(ReceiveLoss{40, 0});
        rig->_toggle_stop();
        rig.fake->loss = bytes(47);
        rig->_read_serial();
        // This look saw the count rise, so the burst may still be running; the next one finds 47
        // again and writes the line.
        QVERIFY(!rig.lines().contains(lost_40));
        rig->_read_serial();
        QCOMPARE(rig.lines().count(lost_40), 1);
        rig->_read_serial();
        QCOMPARE(rig.lines().count(lost_40), 1);

        // The rise from 47 to 50 is seen by one look only, so closing the port has to report the 3
        // bytes, and must do so ahead of the disconnect line.
        rig.fake->loss = bytes(50);
        rig->_read_serial();
        rig->_toggle_connect();
        const QStringList lines = rig.lines();
        QCOMPARE(lines.mid(lines.size() - 3), (QStringList{loss_warning_line(ReceiveLoss{3, 0}),
                                                           QStringLiteral("[Disconnected]"), QString()}));
    }
};

QTEST_MAIN(TstReceiveLoss)
#include "tst_receive_loss.moc"
