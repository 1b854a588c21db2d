// A large backlog (a long pause, a long stall) is shown in the read's slices:
// neither a send nor a vanished port shows it all at once, the command goes
// out when the user sends, and the order of the received text and the log
// lines is kept.
#include "support/serial_rig.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr qint64 BACKLOG_BYTES = 4 * 1024 * 1024;

QByteArray backlog_lines() {
    QByteArray out;
    for (int i = 0; out.size() < BACKLOG_BYTES; ++i)
        out += "backlog " + QByteArray::number(i).rightJustified(8, '0') + " ........................\r\n";
    return out;
}

// How long the handler held the window, in milliseconds.
template <typename Handler> qint64 timed(Handler handler) {
    QElapsedTimer clock;
    clock.start();
    handler();
    return clock.elapsed();
}

} // namespace

class TstBacklog : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    QByteArray _backlog = backlog_lines();
    QString _backlog_end = QString::fromLatin1(_backlog.right(42).trimmed());

    // Pauses, lets the backlog arrive in full, resumes: the port holds it all.
    void pause_for_backlog(SerialRig& rig) {
        rig->_toggle_stop();
        QVERIFY(rig.device->write(_backlog));
        QVERIFY(rig.wait_waiting(_backlog.size()));
        rig->_toggle_stop();
    }

    // Read ticks until nothing waits and the monitor shows `last` (when
    // given), timing the longest.
    static qint64 drain(SerialRig& rig, const QString& last = QString()) {
        qint64 longest = 0;
        QElapsedTimer waited;
        waited.start();
        while (rig->_ser && waited.elapsed() < 10'000) {
            if (rig->_ser->bytes_waiting().value_or(0) > 0)
                longest = std::max(longest, timed([&] { rig->_read_serial(); }));
            else if (last.isEmpty() || rig->monitor->plain_text().contains(last))
                break;
            else
                QTest::qSleep(2);
        }
        if (rig->_ser)
            rig->_read_serial(); // the tick that finds nothing left
        return longest;
    }

private slots:
    // Resume after a long pause, then Send at once: the command reaches the
    // device straight away, the backlog stands before the send's line, and
    // the answer that came meanwhile after it.
    void sendDuringABacklogGoesOutAtOnce() {
        SerialRig rig(SerialRig::Ports::Pty);
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        pause_for_backlog(rig);
        QVERIFY(!rig->monitor->plain_text().contains(_backlog_end));

        rig->cmd_in->setText(QStringLiteral("STOP"));
        const qint64 send_ms =
            timed([&] { QVERIFY(run_closing_messages([&] { rig->_send_command(); }).empty()); });
        QCOMPARE(rig.device->read(1000, 4), QByteArray("STOP"));
        QVERIFY2(send_ms < 100, qPrintable(QString::number(send_ms)));
        QVERIFY(!rig->monitor->plain_text().contains(QStringLiteral(">> Sent(4B): STOP")));
        // The answer arrives while the backlog is still being shown.
        QVERIFY(rig.device->write("STOPPED\r\n"));

        const qint64 longest_tick = drain(rig, QStringLiteral("STOPPED"));
        qInfo("longest read tick while showing the backlog: %lld ms", longest_tick);
        const QString text = rig->monitor->plain_text();
        const qsizetype at_backlog_end = text.indexOf(_backlog_end);
        const qsizetype at_sent = text.indexOf(QStringLiteral(">> Sent(4B): STOP"));
        const qsizetype at_answer = text.indexOf(QStringLiteral("STOPPED"));
        QVERIFY(at_backlog_end >= 0 && at_sent > at_backlog_end && at_answer > at_sent);
    }

    // Unplugged while paused with a backlog, then resumed: the poll that
    // misses the port does not show the backlog itself; the read ticks show
    // it all, then the failure.
    void vanishedPortWithABacklogShowsItFirst() {
        SerialRig rig(SerialRig::Ports::Pty);
        *rig.port_answer = QStringList{rig.device->slave_path()};
        rig->_poll_ports();
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        rig->_poll_ports(); // the open port is listed
        pause_for_backlog(rig);
        rig.device->close_master();
        *rig.port_answer = QStringList{};

        const qint64 poll_ms = timed([&] { rig->_poll_ports(); });
        QVERIFY2(poll_ms < 100, qPrintable(QString::number(poll_ms)));
        QVERIFY(rig->_ser);
        drain(rig);
        QVERIFY(!rig->_ser);
        const QString text = rig->monitor->plain_text();
        const qsizetype at_failure = text.indexOf(QStringLiteral("[Error] Read failed: "));
        QVERIFY(at_failure > text.indexOf(_backlog_end));
        QVERIFY(text.indexOf(_backlog_end) > 0);
        QCOMPARE(text.count(QStringLiteral("[Error] Read failed: ")), 1);
    }
};

QTEST_MAIN(TstBacklog)
#include "tst_backlog.moc"
