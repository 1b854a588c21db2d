// Up and Down in the command field: the commands sent earlier in this run.
#include "app/kivo_serial_monitor.h"
#include "serial/command_history.h"
#include "support/serial_rig.h"
#include "widgets/slide_switch.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kivo;
using namespace kivo::test;

class TstCommandHistory : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

    // Each key pressed in the command field, and the text it shows after each.
    static QStringList press(QLineEdit* field, const QList<Qt::Key>& keys) {
        QStringList shown;
        for (Qt::Key key : keys) {
            QTest::keyClick(field, key);
            shown << field->text();
        }
        return shown;
    }

    // Types text into the command field and submits it with Enter.
    static std::vector<ShownMessage> submit(SerialRig& rig, const QString& text) {
        rig->cmd_in->setText(text);
        return run_closing_messages([&] { QTest::keyClick(rig->cmd_in, Qt::Key_Return); });
    }

private slots:
    // Up goes back from the newest, stops at the oldest, and Down comes
    // forward again to the text that was being typed.
    void upAndDownWalkTheCommandsAndGiveBackTheTypedText() {
        CommandHistory history;
        for (const char* command : {"AT", "AT+GMR", "AT+RST"})
            history.add(QString::fromLatin1(command), false);
        QCOMPARE(history.newer(false), std::nullopt); // not browsing
        QCOMPARE(history.older(QStringLiteral("half typ"), false), QStringLiteral("AT+RST"));
        QCOMPARE(history.older(QStringLiteral("AT+RST"), false), QStringLiteral("AT+GMR"));
        QCOMPARE(history.older(QStringLiteral("AT+GMR"), false), QStringLiteral("AT"));
        QCOMPARE(history.older(QStringLiteral("AT"), false), std::nullopt); // the oldest stays
        QCOMPARE(history.newer(false), QStringLiteral("AT+GMR"));
        QCOMPARE(history.newer(false), QStringLiteral("AT+RST"));
        QCOMPARE(history.newer(false), QStringLiteral("half typ"));
        QCOMPARE(history.newer(false), std::nullopt);
        // A submit ends browsing: the next Up starts at the newest again.
        QCOMPARE(history.older(QString(), false), QStringLiteral("AT+RST"));
        history.add(QStringLiteral("ATI"), false);
        QCOMPARE(history.older(QString(), false), QStringLiteral("ATI"));
    }

    // A repeat of the newest command is kept once, blanks not at all, and
    // past 100 commands the oldest go.
    void keepsOneOfARepeatAndAHundredCommands() {
        CommandHistory history;
        history.add(QStringLiteral("ping"), false);
        history.add(QStringLiteral("ping"), false);
        history.add(QStringLiteral("   "), false);
        history.add(QString(), false);
        QCOMPARE(history.size(), 1);
        history.add(QStringLiteral("pong"), false);
        history.add(QStringLiteral("ping"), false); // not the newest: kept again
        QCOMPARE(history.size(), 3);

        for (int i = 0; i < 150; ++i)
            history.add(QStringLiteral("cmd %1").arg(i), false);
        QCOMPARE(history.size(), CommandHistory::CAPACITY);
        QString oldest;
        while (const std::optional<QString> older = history.older(QString(), false))
            oldest = *older;
        QCOMPARE(oldest, QStringLiteral("cmd 50"));
    }

    // Each command comes back only in the mode it was typed in.
    void eachModeRecallsItsOwnCommands() {
        CommandHistory history;
        history.add(QStringLiteral("AT"), false);
        history.add(QStringLiteral("AA BB"), true);
        history.add(QStringLiteral("AT+RST"), false);
        history.add(QStringLiteral("AT"), true); // the same text in the other mode is its own command
        QCOMPARE(history.older(QString(), true), QStringLiteral("AT"));
        QCOMPARE(history.older(QString(), true), QStringLiteral("AA BB"));
        QCOMPARE(history.older(QString(), true), std::nullopt);
        // The mode switched while browsing: browsing starts afresh in the new one.
        QCOMPARE(history.older(QStringLiteral("typed"), false), QStringLiteral("AT+RST"));
        QCOMPARE(history.older(QString(), false), QStringLiteral("AT"));
        QCOMPARE(history.newer(true), std::nullopt);
        QCOMPARE(history.newer(false), QStringLiteral("AT+RST"));
        QCOMPARE(history.newer(false), QStringLiteral("typed"));
    }

    // Through the window: a command refused as "Not connected" is in the
    // history, so after Connect, Up and Enter send it; the typed text comes
    // back past the newest; a HEX command never comes back in ASCII mode.
    void theCommandFieldRecallsWhatWasSubmitted() {
        SerialRig rig(SerialRig::Ports::Fake);
        rig->show();
        const std::vector<ShownMessage> shown = submit(rig, QStringLiteral("AT+STATUS?"));
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].text, QStringLiteral("Not connected."));
        rig->cmd_in->clear();

        QVERIFY(rig.connect_port());
        rig.take_over_timers();
        QCOMPARE(press(rig->cmd_in, {Qt::Key_Up}), QStringList{QStringLiteral("AT+STATUS?")});
        QVERIFY(submit(rig, rig->cmd_in->text()).empty());
        QCOMPARE(rig.fake->writes, QByteArrayList{"AT+STATUS?"});

        rig->mode_switch->set_hex(true);
        QVERIFY(submit(rig, QStringLiteral("AA 0D 0A")).empty());
        rig->mode_switch->set_hex(false);
        QVERIFY(submit(rig, QStringLiteral("AT+GMR")).empty());
        QCOMPARE(rig.fake->writes.size(), 3);

        rig->cmd_in->setText(QStringLiteral("AT+C"));
        QCOMPARE(press(rig->cmd_in, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}),
                 QStringList({"AT+GMR", "AT+STATUS?", "AT+STATUS?", "AT+GMR", "AT+C"}));

        rig->mode_switch->set_hex(true);
        QCOMPARE(press(rig->cmd_in, {Qt::Key_Up, Qt::Key_Up}), QStringList({"AA 0D 0A", "AA 0D 0A"}));
        rig.clocks->monotonic += 5; // past the HEX interval
        rig->send_btn->click();
        QCOMPARE(rig.fake->writes.last(), QByteArray("\xAA\r\n"));
    }
};

QTEST_MAIN(TstCommandHistory)
#include "tst_command_history.moc"
