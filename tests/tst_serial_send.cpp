// Sending: ASCII text with its line ending, HEX byte lists with pacing, and
// every way a send can fail without ending the connection.
#include "app/kivo_serial_monitor.h"
#include "serial/hex_text.h"
#include "serial/send_limits.h"
#include "serial/send_wait.h"
#include "support/serial_rig.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString NONE = QStringLiteral("None");
// The raw string keeps the backslash, so the entry is the seven characters NL (\n) with no line
// break in it. These texts must match the entries of line_cb, since the tests choose an ending by
// its text.
const QString NL = QStringLiteral(R"(NL (\n))");
const QString CR = QStringLiteral(R"(CR (\r))");
const QString CRNL = QStringLiteral(R"(CR+NL (\r\n))");

} // namespace

// There is no init or cleanup slot: a test builds its own rig, mostly through connected(), so no
// window or port state passes from one row to the next. send() drives the window from the keyboard
// side, and the outcome is read back from the far end: the bytes at the pty device, or the calls
// the fake port recorded. Time and read ticks are in the test's hands, so a received byte is shown
// when the test calls _read_serial(). Slots ending in _data supply the rows for the slot of the
// same name.
class TstSerialSend : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    // A log entry ends with a line break, which leaves an empty last line. The newest entry is
    // therefore at count - 2 and the one before it at count - 3. With the lines "a", ">> Sent", ""
    // the count is 3 and index 1 is picked. The monitor must hold at least two lines.
    static QString last_log(SerialRig& rig) { return rig.lines().at(rig.line_count() - 2); }

    // Types text and presses Enter in the command field.
    static std::vector<ShownMessage> send(SerialRig& rig, const QString& text) {
        rig->cmd_in->setText(text);
        rig->monitor->setFocus(); // so that giving the input the focus shows
        // A message box opened by the send blocks inside keyClick() until something closes it, so
        // the key press runs within the helper that does so. An empty result means that the send
        // showed no box.
        return run_closing_messages([&] { QTest::keyClick(rig->cmd_in, Qt::Key_Return); });
    }

    // A failed connection is not reported here: QVERIFY leaves with a bare return, which a
    // function returning a rig cannot use. The caller gets the rig either way and can check _ser
    // itself.
    static std::unique_ptr<SerialRig> connected(SerialRig::Ports ports, bool hex) {
        auto rig = std::make_unique<SerialRig>(ports);
        rig->window->show();
        // The mode is set before connecting, so the log line of a mode change is already in the
        // monitor when a test starts to count lines.
        rig->window->mode_switch->set_hex(hex);
        if (rig->connect_port())
            rig->take_over_timers();
        return rig;
    }

private slots:
    // "wire" is what the device must read and "log" what the monitor must say. The logged count is
    // of bytes on the wire, line ending included, while the logged text leaves the ending out.
    void asciiTextArrivesWithItsLineEnding_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("log");
        QTest::newRow("None") << NONE << "hello" << QByteArray("hello") << ">> Sent(5B): hello";
        QTest::newRow("NL") << NL << "hello" << QByteArray("hello\n") << ">> Sent(6B): hello";
        QTest::newRow("CR") << CR << "hello" << QByteArray("hello\r") << ">> Sent(6B): hello";
        // Outer blanks and the tab are trimmed before the ending is added: 5 bytes of "hello" and
        // 2 of CR LF give 7B.
        QTest::newRow("CR+NL, spaces around")
            << CRNL << "  hello \t" << QByteArray("hello\r\n") << ">> Sent(7B): hello";
        // Counted in UTF-8: one byte for a, two for the spaces and two for é make 5B, although the
        // text has four characters.
        QTest::newRow("inner spaces stay, é is two bytes")
            << NONE << QStringLiteral("a  é") << QByteArray("a  \xc3\xa9")
            << QStringLiteral(">> Sent(5B): a  é");
    }
    void asciiTextArrivesWithItsLineEnding() {
        QFETCH(QString, ending);
        QFETCH(QString, typed);
        QFETCH(QByteArray, wire);
        QFETCH(QString, log);
        auto rig = connected(SerialRig::Ports::Pty, false);
        QVERIFY(rig->window->_ser);
        rig->window->line_cb->setCurrentText(ending);
        // Input waiting when the send starts is shown before the send's line.
        QVERIFY(rig->device->write("earlier\r\n"));
        // "earlier" and its CR LF are 9 bytes. Without this wait they could reach the port after
        // the send had started, and the order checked below would be left to chance.
        QVERIFY(rig->wait_waiting(9));
        QVERIFY(send(*rig, typed).empty());
        QCOMPARE(rig->device->read(1000, wire.size()), wire);
        // The line follows what came before, once the next read has shown it.
        rig->window->_read_serial();
        // The two indexes together check the order: the send's line is the newest entry and
        // "earlier" stands directly above it.
        QCOMPARE(last_log(*rig), log);
        QCOMPARE(rig->lines().at(rig->line_count() - 3), QStringLiteral("earlier"));
        QCOMPARE(rig->window->_ser->bytes_waiting(), qint64(0));
        QVERIFY(rig->window->cmd_in->text().isEmpty());
        // send() had moved the focus to the monitor, so this holds only if the send gave it back
        // to the input.
        QCOMPARE(rig->window->focusWidget(), rig->window->cmd_in);
    }

    void emptyAsciiInputSendsTheLineEndingAlone_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("None: nothing at all") << NONE << QByteArray();
        QTest::newRow("CR") << CR << QByteArray("\r");
        QTest::newRow("CR+NL") << CRNL << QByteArray("\r\n");
    }
    void emptyAsciiInputSendsTheLineEndingAlone() {
        QFETCH(QString, ending);
        QFETCH(QByteArray, wire);
        auto rig = connected(SerialRig::Ports::Pty, false);
        rig->window->line_cb->setCurrentText(ending);
        QVERIFY(rig->device->write("kept\r\n"));
        QVERIFY(rig->wait_waiting(6));
        // Counted before the send. The 6 waiting bytes have not been read, so any extra line later
        // must come from the send itself.
        const qsizetype lines = rig->line_count();
        // Three blanks are trimmed to nothing, so this takes the same path as an empty field.
        QVERIFY(send(*rig, "   ").empty());
        // With the ending None no byte is expected, so a short wait is enough to notice a stray
        // one. A real ending gets the longer wait.
        QCOMPARE(rig->device->read(wire.isEmpty() ? 100 : 1000, wire.size()), wire);
        if (wire.isEmpty()) {
            // Nothing sent: nothing to show first, the next read tick shows it.
            QCOMPARE(rig->line_count(), lines);
            QCOMPARE(rig->window->_ser->bytes_waiting(), qint64(6));
        } else {
            rig->window->_read_serial();
            // The count is that of the ending alone: 1B for CR, 2B for CR+NL.
            QCOMPARE(last_log(*rig),
                     QStringLiteral(">> Empty input sent: line ending(%1B)").arg(wire.size()));
            QCOMPARE(rig->lines().at(rig->line_count() - 3), QStringLiteral("kept"));
            QCOMPARE(rig->window->_ser->bytes_waiting(), qint64(0));
        }
        QVERIFY(rig->window->cmd_in->text().isEmpty());
        QCOMPARE(rig->window->focusWidget(), rig->window->cmd_in);
    }

    // Nothing received is thrown away by a send, and the command goes out at
    // once. Not paused, what waited in the port is shown (and recorded)
    // before the send's line, and the answer, which arrives before that
    // backlog has been shown, after it; paused, the line comes at once and
    // the backlog after Resume. The record file holds every byte the device wrote.
    void sendKeepsWhatWasReceived_data() {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("paused");
        QTest::newRow("ASCII") << false << false;
        QTest::newRow("ASCII, paused") << false << true;
        QTest::newRow("HEX") << true << false;
        QTest::newRow("HEX, paused") << true << true;
    }
    void sendKeepsWhatWasReceived() {
        QFETCH(bool, hex);
        QFETCH(bool, paused);
        auto rig = connected(SerialRig::Ports::Pty, hex);
        KivoSerialMonitor& window = *rig->window;
        QVERIFY(window._ser);
        window.rec_btn->click();
        QVERIFY(window._record_on);
        // Copied while the recording runs, so that opening the file at the end does not depend on
        // what stopping does to the member.
        const QString record_path = window._record_path;
        // Renders what the device wrote as the monitor shows it.
        const auto shown = [hex](const QByteArray& bytes) {
            // In ASCII a CR LF becomes one line break, in the monitor as in the record file. In
            // HEX both bytes stay visible as 0D 0A.
            return hex ? bytes_to_hex(bytes) : QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), "\n");
        };
        // Plays the read ticks until the text shows or 3 seconds have passed. The result of
        // wait_waiting() is ignored on purpose, since the text may need another turn without new
        // bytes. The final search tells success from time running out.
        const auto read_until_shown = [&](const QString& text) {
            QElapsedTimer waited;
            waited.start();
            while (!window.monitor->toPlainText().contains(text) && waited.elapsed() < 3000) {
                rig->wait_waiting(1);
                window._read_serial();
                if (hex) {
                    // A HEX line is held until its idle gap has passed on the test's clock.
                    // Without this step the loop would read the bytes but not see them in the
                    // monitor.
                    rig->clocks->monotonic += 1.0;
                    window._flush_hex_buffer();
                }
            }
            return window.monitor->toPlainText().contains(text);
        };

        const QByteArray before("boot\r\n");
        QVERIFY(rig->device->write(before));
        QVERIFY(rig->wait_waiting(before.size()));
        // This read comes before the pause, so "boot" has left the port and the backlog is the
        // only thing waiting there when the send starts.
        window._read_serial(); // in HEX mode it is held, not shown yet
        if (paused)
            window._toggle_stop();
        QByteArray backlog;
        // Ten lines of 23 bytes and ten of 24 make 470 bytes. The number in a line makes the last
        // one recognisable.
        for (int i = 0; i < 20; ++i)
            backlog += "line " + QByteArray::number(i) + " of the backlog\r\n";
        QVERIFY(rig->device->write(backlog));
        QVERIFY(rig->wait_waiting(backlog.size()));

        QVERIFY(send(*rig, hex ? "41 54" : "AT").empty());
        QCOMPARE(rig->device->read(1000, 2), QByteArray("AT"));
        const QString sent_line = hex ? ">> HEX sent(2B): 41 54" : ">> Sent(2B): AT";
        // Taken without its line break, so that in HEX it is also found in the middle of a longer
        // line of bytes.
        const QString backlog_end = shown("line 19 of the backlog");
        QVERIFY(!window.monitor->toPlainText().contains(backlog_end));
        // Straight after the send the backlog is still hidden in both cases. Paused, the send's
        // line is there at once; otherwise it is held back until the reads have shown what came
        // before it.
        QCOMPARE(window.monitor->toPlainText().contains(sent_line), paused);
        const QByteArray answer("READY\r\n");
        QVERIFY(rig->device->write(answer));
        // Waiting for 470 + 7 bytes shows that the send neither took nor dropped the backlog: all
        // of it is still in the port, with the answer behind it.
        QVERIFY(rig->wait_waiting(backlog.size() + answer.size()));
        if (paused)
            window._toggle_stop();
        QVERIFY(read_until_shown(shown(answer)));

        const QString text = window.monitor->toPlainText();
        const qsizetype at_sent = text.indexOf(sent_line);
        const qsizetype at_backlog = text.indexOf(backlog_end);
        // indexOf() gives -1 for a missing text, which would count as "earlier" in the comparisons
        // below, so presence is checked first.
        QVERIFY(at_sent >= 0 && at_backlog >= 0);
        // Reading, the backlog stands above the send's line; paused, below it. The answer follows
        // both in either case.
        QCOMPARE(at_backlog < at_sent, !paused);
        QVERIFY(text.indexOf(shown(answer)) > std::max(at_sent, at_backlog));

        // The second click ends the recording before the file is opened.
        window.rec_btn->click();
        QFile record(record_path);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QString recorded = QString::fromUtf8(record.readAll());
        const QByteArray all = before + backlog + answer;
        // Idle gaps split the HEX record into lines at places this test does not fix. simplified()
        // turns the line breaks into single spaces, which leaves the bytes and their order to
        // compare. The ASCII record must match exactly, so the send's own log line may not be in
        // it.
        if (hex)
            QCOMPARE(recorded.simplified(), bytes_to_hex(all));
        else
            QCOMPARE(recorded, shown(all));
    }

    void hexBytesArrive() {
        auto rig = connected(SerialRig::Ports::Pty, true);
        // Underscore, comma and blank all separate bytes, and a 0x prefix is accepted.
        QVERIFY(send(*rig, "aa_bb,0d 0x0A").empty());
        QCOMPARE(rig->device->read(1000, 4), QByteArray("\xaa\xbb\r\n"));
        QCOMPARE(last_log(*rig), QStringLiteral(">> HEX sent(4B): AA BB 0D 0A"));
        // The test's clock stands still during the send, so the stored start time can be compared
        // for equality.
        QCOMPARE(rig->window->_last_send_ts, rig->clocks->monotonic);
        QVERIFY(rig->window->cmd_in->text().isEmpty());
    }

    // The interval runs from the start of the last successful HEX send.
    void hexSendsArePaced() {
        // With the first send at time 0, the attempt at 2.0 has 5 - 2 = 3.0 seconds left. At 2.5
        // the interval is 1, so "02" goes out and starts a new interval. At 3.1, 0.6 seconds
        // later, 0.4 are left.
        auto rig = connected(SerialRig::Ports::Pty, true);
        rig->window->intv->setValue(5);
        double& now = rig->clocks->monotonic;
        QVERIFY(send(*rig, "01").empty());
        QCOMPARE(rig->device->read(1000, 1), QByteArray("\x01"));

        now += 2.0;
        // No box appears for "ZZ", so the interval is checked before the text is parsed. The input
        // stays, ready for another attempt.
        QVERIFY(send(*rig, "ZZ").empty()); // within the interval even bad input only waits
        QCOMPARE(last_log(*rig), QStringLiteral("[HEX Send Wait] Available in 3.0s"));
        QCOMPARE(rig->window->cmd_in->text(), QStringLiteral("ZZ"));

        rig->window->intv->setValue(1); // read at every attempt
        now += 0.5;
        // The refused attempt was 0.5 seconds ago, less than the interval of 1. This send passes
        // because a refusal does not restart the interval.
        QVERIFY(send(*rig, "02").empty());
        QCOMPARE(last_log(*rig), QStringLiteral(">> HEX sent(1B): 02"));
        now += 0.6;
        rig->window->intv->setValue(0); // cannot go below one second
        QVERIFY(send(*rig, "03").empty());
        QCOMPARE(last_log(*rig), QStringLiteral("[HEX Send Wait] Available in 0.4s"));
        QCOMPARE(rig->device->read(200, 1), QByteArray("\x02"));
    }

    void hexInputThatIsNotSent_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        // The message names the token that failed, not the whole input: AA is valid and GG is
        // reported.
        QTest::newRow("bad token") << "AA GG"
                                   << "HEX Parse Failed"
                                   << "HEX format error: GG" << int(QMessageBox::Warning);
        // Separators alone parse without error to an empty list, which is a notice and not a
        // format warning.
        QTest::newRow("only separators") << " ,_ "
                                         << "HEX Send"
                                         << "No data to send." << int(QMessageBox::Information);
    }
    void hexInputThatIsNotSent() {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        auto rig = connected(SerialRig::Ports::Pty, true);
        const auto shown = send(*rig, typed);
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, title);
        QCOMPARE(shown[0].text, text);
        QCOMPARE(int(shown[0].icon), icon);
        QCOMPARE(rig->window->cmd_in->text(), typed); // left for correction
        // The time stays at 0.0 until a HEX send succeeds, so corrected input can be sent at once.
        QCOMPARE(rig->window->_last_send_ts, 0.0);    // no interval started
        QVERIFY(rig->device->read(100).isEmpty());
        QVERIFY(rig->window->_ser);
    }

    void notConnected() {
        // Built directly, since connected() would open the port. The text stays in the input, so
        // it can be sent after connecting.
        SerialRig rig(SerialRig::Ports::Fake);
        rig->show();
        const auto shown = send(rig, "hello");
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Send"));
        QCOMPARE(shown[0].text, QStringLiteral("Not connected."));
        QCOMPARE(shown[0].icon, QMessageBox::Information);
        QCOMPARE(rig->cmd_in->text(), QStringLiteral("hello"));
    }

    // A command goes out whole or not at all: the input takes far more than
    // one send may write (no silent cut at the toolkit's default 32,767), and
    // what is too long, or may have been cut by the input, is refused with
    // nothing written and the input left as it was.
    void longCommandsAreSentWholeOrRefused_data() {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("sent_bytes"); // -1: refused
        // Both accepted rows are longer than 32,767 characters: 40,000 in ASCII, and 20,000 times
        // the three characters of "AB " in HEX, which makes 60,000.
        QTest::newRow("ASCII, 40,000 characters") << false << QString(40'000, u'x') << qint64(40'000);
        QTest::newRow("HEX, 20,000 bytes")
            << true << QStringLiteral("AB ").repeated(20'000) << qint64(20'000);
        QTest::newRow("ASCII, over the send limit")
            << false << QString(MAX_SEND_BYTES + 1, u'x') << qint64(-1);
        QTest::newRow("HEX, over the send limit")
            << true << QStringLiteral("AB ").repeated(MAX_SEND_BYTES + 1) << qint64(-1);
        // Cut HEX text can still parse: a single digit counts as a byte, so "AB A" would send AB
        // 0A. The parser alone cannot tell that something is missing.
        QTest::newRow("HEX, a paste the input cut")
            << true << QStringLiteral("AB ").repeated(COMMAND_MAX_CHARS) << qint64(-1);
    }
    void longCommandsAreSentWholeOrRefused() {
        QFETCH(bool, hex);
        QFETCH(QString, typed);
        QFETCH(qint64, sent_bytes);
        auto rig = connected(SerialRig::Ports::Fake, hex);
        rig->window->cmd_in->setText(typed);
        const QString kept = rig->window->cmd_in->text();
        // The field keeps at most COMMAND_MAX_CHARS characters. Where it cut the text, kept is
        // shorter than typed, and it is kept that must survive a refusal.
        QCOMPARE(kept.size(), std::min<qsizetype>(typed.size(), COMMAND_MAX_CHARS));
        const auto shown = run_closing_messages([&] { rig->window->_send_command(); });
        if (sent_bytes >= 0) {
            QVERIFY(shown.empty());
            // The command must go out in one write. No ending is chosen in this test, so the size
            // matches the typed characters only if the default ending adds nothing.
            QCOMPARE(rig->fake->writes.size(), 1);
            QCOMPARE(rig->fake->writes[0].size(), sent_bytes);
            return;
        }
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Send"));
        // The reason in front may differ between too long and possibly cut; the closing sentence
        // is the same for both.
        QVERIFY(shown[0].text.endsWith(QStringLiteral("Nothing was sent.")));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QVERIFY(rig->fake->writes.isEmpty());
        QCOMPARE(rig->window->cmd_in->text(), kept);
        QCOMPARE(rig->window->_last_send_ts, 0.0);
    }

    // A failed send reports, clears the input and keeps the connection.
    void failedSendKeepsTheConnection_data() {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("typed");
        // Names the operation of the fake port that is made to fail. A flush fails after the write
        // went through, and must be reported in the same way.
        QTest::addColumn<QString>("failing");
        QTest::newRow("ASCII write time-out") << false << "hello"
                                              << "write";
        QTest::newRow("ASCII flush") << false << "hello"
                                     << "flush";
        QTest::newRow("empty ASCII, line ending only") << false << ""
                                                       << "write";
        QTest::newRow("HEX write time-out") << true << "01 02"
                                            << "write";
        QTest::newRow("HEX flush") << true << "01 02"
                                   << "flush";
    }
    void failedSendKeepsTheConnection() {
        QFETCH(bool, hex);
        QFETCH(QString, typed);
        QFETCH(QString, failing);
        auto rig = connected(SerialRig::Ports::Fake, hex);
        // Gives the empty row two bytes to write; with None there would be no write that could
        // fail.
        rig->window->line_cb->setCurrentText(CRNL);
        rig->fake->fail(failing, "Write timeout");
        const qsizetype lines = rig->line_count();
        const auto shown = send(*rig, typed);
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Send Failed"));
        QCOMPARE(shown[0].text, QStringLiteral("Error during send: Write timeout"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(rig->line_count(), lines); // no log line
        // Unlike refused input, which stays for correction, a command whose sending was tried is
        // cleared even when it failed.
        QVERIFY(rig->window->cmd_in->text().isEmpty());
        QVERIFY(rig->window->_ser);
        QCOMPARE(rig->window->_last_send_ts, 0.0);

        rig->fake->succeed(failing); // the next HEX send is not held back
        // 0.1 seconds is below the shortest interval of one second, so the HEX send goes out only
        // if the failure started no interval.
        rig->clocks->monotonic += 0.1;
        QVERIFY(send(*rig, "7").empty());
        // A single HEX digit is one byte, 07. In ASCII "7" and CR LF make 3B.
        QVERIFY(last_log(*rig).startsWith(hex ? ">> HEX sent(1B): 07" : ">> Sent(3B): 7"));
    }

    // A line that stops taking data holds the window no longer than the
    // write time-out plus the bytes' time on the wire at the rate in force;
    // then the send fails and the port stays open. A pty has no wire: there
    // the write gives up when the device stops reading.
    void sendToALineThatStopsTakingData_data() {
        QTest::addColumn<bool>("real_port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("length");
        // At this slow rate the time on the wire counts: if a byte takes ten bits, 5 bytes need
        // about 167 ms.
        QTest::newRow("fake port: the bytes never leave") << false << "300" << 5;
        // 30,000 bytes are within the send limit, as 40,000 are accepted above, but more than the
        // pty takes while nobody reads.
        QTest::newRow("pty: the device does not read") << true << "115200" << 30000;
    }
    void sendToALineThatStopsTakingData() {
        QFETCH(bool, real_port);
        QFETCH(QString, baud);
        QFETCH(int, length);
        auto rig = connected(real_port ? SerialRig::Ports::Pty : SerialRig::Ports::Fake, false);
        QVERIFY(rig->window->_ser);
        // Changed with the port already open, so the limit must follow the current rate and not
        // the one used at connect.
        rig->window->baud_cb->setCurrentText(baud);
        if (!real_port)
            rig->fake->flush_never_ends = true;
        const qsizetype lines = rig->line_count();
        QElapsedTimer timer;
        timer.start();
        const auto shown = send(*rig, QString(length, u'x'));
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Send Failed"));
        QCOMPARE(shown[0].text, QStringLiteral("Error during send: Operation timed out"));
        QCOMPARE(rig->line_count(), lines); // no ">> Sent" line
        QVERIFY(rig->window->_ser);
        QVERIFY(rig->window->cmd_in->text().isEmpty());
        const qint64 limit = send_wait_limit_ms(length, baud.toInt());
        // The fake records the limit passed to flush. The comparison demands exactly one flush,
        // with the limit for this length and rate.
        if (!real_port)
            QCOMPARE(rig->fake->flush_limits, QList<qint64>{limit});
        // An upper bound with 1.2 seconds to spare over the limit. On failure the measured
        // milliseconds are printed.
        QVERIFY2(elapsed < 200 + limit + 1000, qPrintable(QString::number(elapsed)));
    }

    // A message box runs the event loop; the read timer keeps firing and a
    // failed read closes the port meanwhile. The send must not touch it after.
    void portLostWhileTheSendFailureIsShown_data() {
        QTest::addColumn<bool>("real_port");
        QTest::newRow("fake port") << false;
        QTest::newRow("pty: time-out, then the device vanishes") << true;
    }
    void portLostWhileTheSendFailureIsShown() {
        QFETCH(bool, real_port);
        auto rig = connected(real_port ? SerialRig::Ports::Pty : SerialRig::Ports::Fake, false);
        // connected() took the timers over, so the read timer is started again here. It has to
        // fire by itself inside the event loop of the message box.
        rig->window->read_timer->start(80);
        if (!real_port) {
            rig->fake->fail("write", "Write timeout");
            // The read failure is armed by the write and not before, so the port is still sound
            // when the send begins. The callback is stored in the record it points to, so a plain
            // pointer is enough.
            rig->fake->on_call = [record = rig->fake.get()](const QString& operation) {
                if (operation == "write")
                    record->fail("bytes_waiting", "device gone");
            };
        }
        std::vector<QString> shown;
        QElapsedTimer timer;
        QTimer closer;
        closer.setInterval(5);
        // Replaces run_closing_messages(), which cannot be told to leave the box open until the
        // port is gone. The timer fires inside the box's own event loop while keyClick() is still
        // waiting.
        connect(&closer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The box being visible means that the write has already timed out. Closing the device
            // earlier would make the write fail for another reason.
            if (real_port && rig->device->is_open())
                rig->device->close_master();
            // After 3 seconds the box is closed anyway, so a disconnect that does not come ends in
            // a failed check below and not in a hang.
            if (rig->window->_ser && timer.elapsed() < 3000)
                return; // keep the box open until the read failure has disconnected
            shown.push_back(box->text());
            // Lets the send continue after its message, now with the port closed, which is the
            // moment under test.
            box->done(QMessageBox::Ok);
        });
        closer.start();
        timer.start();
        rig->window->cmd_in->setText(real_port ? QString(30000, u'x') : QStringLiteral("hello"));
        QTest::keyClick(rig->window->cmd_in, Qt::Key_Return);
        closer.stop();

        // The lost port adds log lines but no second box.
        QCOMPARE(shown.size(), size_t(1));
        QVERIFY(!rig->window->_ser);
        const QString reason = real_port ? qt_error_string(EIO) : QStringLiteral("device gone");
        const QStringList lines = rig->lines();
        // These must be the last lines, so the rest of the send logged nothing after the
        // disconnect. The empty string is what follows the final line break.
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QStringList{"[Error] Read failed: " + reason, "[Disconnected]", QString()}));
        QVERIFY(rig->window->cmd_in->text().isEmpty());
        // The fake also records its own end. With that as the last call, the send made no further
        // call on the port after it was closed.
        if (!real_port)
            QCOMPARE(rig->fake->calls.last(), QStringLiteral("destroyed"));
    }
};

QTEST_MAIN(TstSerialSend)
#include "tst_serial_send.moc"
