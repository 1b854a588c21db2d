// Time stamps on received lines: where they go, which read's time each line
// carries, and that the record file holds them as the monitor does.
#include "app/clocks.h"
#include "app/kivo_serial_monitor.h"
#include "capture/log_line.h"
#include "serial/receive_decoder.h"
#include "serial/receive_stamps.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

using namespace kivo;
using namespace kivo::test;

namespace {

// Microseconds since the epoch of 09:05:{second}.{ms} local time on a fixed day.
qint64 at(int second, int ms) {
    const QDateTime local(QDate(2025, 3, 7), QTime(9, 5, second, ms), Qt::LocalTime);
    return local.toMSecsSinceEpoch() * 1000 + 417;
}

// The stamp of a line first read at `at(second, ms)`.
QString stamp(int second, int ms) {
    return QStringLiteral("09:05:%1.%2 -> ")
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

} // namespace

class TstReceiveStamps : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    // A window on a fake port with Time Stamps on, reading when the test says.
    static std::unique_ptr<SerialRig> stamping(bool hex) {
        auto rig = std::make_unique<SerialRig>(SerialRig::Ports::Fake);
        rig->window->mode_switch->set_hex(hex);
        rig->window->stamp_chk->setChecked(true);
        if (rig->connect_port())
            rig->take_over_timers();
        return rig;
    }

private slots:
    // Pieces of bytes as the port read them, each at 09:05:03 and its index in
    // milliseconds, through the receive decoder: the text with its stamps.
    void asciiLinesCarryTheirFirstBytesReadTime_data() {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QString>("shown");
        const QString s0 = stamp(3, 0), s1 = stamp(3, 1), s2 = stamp(3, 2);
        QTest::newRow("one line") << QByteArrayList{"OK\r\n"} << s0 + "OK\n";
        QTest::newRow("a line over three reads carries one stamp")
            << QByteArrayList{"tem", "p=23", ".4\r\nhum"} << s0 + "temp=23.4\n" + s2 + "hum";
        QTest::newRow("lines close together in one read")
            << QByteArrayList{"a\nb\n", "c\n"} << s0 + "a\n" + s0 + "b\n" + s1 + "c\n";
        QTest::newRow("a CR LF cut between reads is one line end")
            << QByteArrayList{"x\r", "\ny\r\n"} << s0 + "x\n" + s1 + "y\n";
        QTest::newRow("an empty line has its stamp too")
            << QByteArrayList{"\r\n\r\n"} << s0 + "\n" + s0 + "\n";
        QTest::newRow("a character cut at a line's start: the read of its first byte")
            << QByteArrayList{"a\n\xC3", "\xA9t\xC3\xA9\n"} << s0 + "a\n" + s0 + QString::fromUtf8("été\n");
    }
    void asciiLinesCarryTheirFirstBytesReadTime() {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QString, shown);
        AsciiReceiveDecoder decoder;
        AsciiLineStamps stamps;
        QString out;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString text = decoder.decode(pieces.at(i));
            out += stamps.stamp(text, local_timestamp_at(at(3, int(i))), decoder.holds_cut());
        }
        QCOMPARE(out, shown);
        QCOMPARE(stamps.stamp_chars(), shown.count(QStringLiteral(" -> ")) * RECEIVED_LINE_STAMP_CHARS);
    }

    // A port's read gives the times of the reads of the line it took: each
    // piece goes out with its own, a read the port cannot time as one piece.
    void readPiecesFollowTheirTimes() {
        QList<std::pair<QByteArray, std::optional<qint64>>> seen;
        const auto note = [&](QByteArrayView piece, std::optional<qint64> us) {
            seen.append({piece.toByteArray(), us});
        };
        for_each_read_piece("abcdef", {{0, 10}, {2, 20}, {5, 30}}, note);
        QCOMPARE(seen,
                 (QList<std::pair<QByteArray, std::optional<qint64>>>{{"ab", 10}, {"cde", 20}, {"f", 30}}));
        seen.clear();
        for_each_read_piece("abc", {}, note);
        QCOMPARE(seen, (QList<std::pair<QByteArray, std::optional<qint64>>>{{"abc", std::nullopt}}));
    }

    // Through the window: two reads of the line taken at one read tick keep
    // their own times; a line that runs on into the next tick keeps its stamp;
    // local log lines keep their brackets; the record file holds the same.
    void theMonitorAndTheRecordShowTheStamps() {
        auto rig = stamping(false);
        KivoSerialMonitor& w = *rig->window;
        w._toggle_rec();
        const qsizetype lines = rig->line_count();
        rig->fake->arrive("BOOT\r\n", at(4, 100));
        rig->fake->arrive("OK\r\ntem", at(4, 112));
        w._read_serial();
        rig->fake->arrive("p=23.4\r\n", at(4, 190));
        w._read_serial();
        const QString received =
            stamp(4, 100) + "BOOT\n" + stamp(4, 112) + "OK\n" + stamp(4, 112) + "temp=23.4\n";
        QCOMPARE(rig->text_after(lines - 1), received);

        const QString path = w._record_path;
        w._toggle_rec();
        QFile record(path);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(record.readAll()), received);
        // The window's own lines keep their brackets.
        QVERIFY(w.monitor->toPlainText()
                    .section(u'\n', -2, -2)
                    .startsWith(QStringLiteral("[09:05:03.123] [REC")));
    }

    // With the box off nothing changes; turned on in the middle of a line,
    // stamps begin with the next line; a port that cannot time its reads is
    // stamped with the time of the read tick.
    void stampsBeginAtTheNextLineAndFallBackToTheTick() {
        SerialRig rig(SerialRig::Ports::Fake);
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        const qsizetype lines = rig.line_count();
        rig.fake->arrive("plain\r\nhalf", at(5, 0));
        rig->_read_serial();
        QCOMPARE(rig.text_after(lines - 1), QStringLiteral("plain\nhalf"));
        rig->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QTest::mouseClick(rig->stamp_chk, Qt::LeftButton);
        QVERIFY(rig->stamp_chk->isChecked());
        rig.fake->arrive(" line\r\nnext\r\n", at(5, 40));
        rig->_read_serial();
        rig.fake->incoming = "untimed\r\n";
        rig->_read_serial();
        QCOMPARE(rig.text_after(lines - 1), QStringLiteral("plain\nhalf line\n") + stamp(5, 40) + "next\n" +
                                                "09:05:03.123 -> untimed\n");
    }

    // HEX: each held line carries the time of its first byte, also when its
    // bytes came in several reads, when the flush tick completes it, and when
    // a long packet is cut into lines.
    void hexPacketsCarryTheirFirstBytesReadTime() {
        auto rig = stamping(true);
        KivoSerialMonitor& w = *rig->window;
        double& now = rig->clocks->monotonic;
        const qsizetype lines = rig->line_count();
        rig->fake->arrive("\x01\x02", at(6, 0));
        rig->fake->arrive("\x03", at(6, 5));
        w._read_serial();
        now += 0.2; // an idle gap: the next packet starts a line of its own
        rig->fake->arrive("\x0D\x0A", at(6, 210));
        w._read_serial();
        now += 0.2;
        w._flush_hex_buffer();
        QCOMPARE(rig->text_after(lines - 1), stamp(6, 0) + "01 02 03\n" + stamp(6, 210) + "0D 0A\n");

        // 1,100 bytes: a line of 1,024, and the rest, whose first byte came in the second read.
        rig->fake->arrive(QByteArray(1000, '\x11'), at(7, 0));
        rig->fake->arrive(QByteArray(100, '\x22'), at(7, 9));
        now += 0.05;
        w._read_serial();
        now += 0.2;
        w._flush_hex_buffer();
        const QStringList shown = w.monitor->toPlainText().split(u'\n').mid(lines + 1, 2);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).startsWith(stamp(7, 0) + "11 11"));
        QVERIFY(shown.at(0).contains("11 22") && shown.at(0).endsWith("22"));
        QVERIFY(shown.at(1).startsWith(stamp(7, 9) + "22 22"));
    }

    // Through the real port layer: two lines the device sent a little apart,
    // both waiting when the window reads, keep the times the reader thread
    // read them at, not the time of the window's read.
    void theReaderThreadTakesTheTime() {
        SerialRig rig(SerialRig::Ports::Pty);
        rig->stamp_chk->setChecked(true);
        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        const qsizetype lines = rig.line_count();
        const qint64 before = system_epoch_us();
        QVERIFY(rig.device->write("first\r\n"));
        QVERIFY(rig.wait_waiting(7));
        QTest::qSleep(30); // the device pauses between its lines
        QVERIFY(rig.device->write("second\r\n"));
        QVERIFY(rig.wait_waiting(15));
        rig->_read_serial();
        const QStringList shown = rig.text_after(lines - 1).split(u'\n');
        QCOMPARE(shown.size(), 3);
        const QRegularExpression stamped(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d) -> (\\w+)$"));
        const QRegularExpressionMatch first = stamped.match(shown.at(0));
        const QRegularExpressionMatch second = stamped.match(shown.at(1));
        QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(shown.join(u'|')));
        QCOMPARE(first.captured(2), QStringLiteral("first"));
        QCOMPARE(second.captured(2), QStringLiteral("second"));
        const QTime t1 = QTime::fromString(first.captured(1), QStringLiteral("hh:mm:ss.zzz"));
        const QTime t2 = QTime::fromString(second.captured(1), QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY2(t1.msecsTo(t2) >= 25 && t1.msecsTo(t2) < 2000, qPrintable(shown.join(u'|')));
        const QTime start = QDateTime::fromMSecsSinceEpoch(before / 1000).time();
        QVERIFY(start.msecsTo(t1) >= 0 && start.msecsTo(t1) < 2000);
    }
};

QTEST_MAIN(TstReceiveStamps)
#include "tst_receive_stamps.moc"
