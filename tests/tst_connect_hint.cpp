// The dialout hint under the "Connection Failed" box text, for a port the user may not open.
#include "serial/connect_hint.h"
#include "support/serial_rig.h"

#include <QTest>

#include <cerrno>

using namespace kivo;
using namespace kivo::test;

// The hint function is first tested alone on error texts, then through a window whose port refuses
// to open. Qt Test calls each _data slot first and runs the slot of the same name once per row.
class TstConnectHint : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;

private slots:
    void hintOnlyForAPermissionError_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("hinted");
        QTest::newRow("open refused") << "Failed to open serial port: Permission denied" << true;
        // Takes the system's own text for the error number, so the row follows the wording of the
        // platform it runs on.
        QTest::newRow("C library text") << qt_error_string(EACCES) << true;
        QTest::newRow("other case") << "permission DENIED" << true;
        // Contains "Permission" but not "denied": a locked port is not cured by joining a group,
        // so the first word alone must not bring the hint.
        QTest::newRow("port held by another program")
            << "Failed to open serial port: Permission error while locking the device" << false;
        QTest::newRow("no such port") << qt_error_string(ENOENT) << false;
        QTest::newRow("busy") << qt_error_string(EBUSY) << false;
        QTest::newRow("empty") << "" << false;
    }
    void hintOnlyForAPermissionError() {
        QFETCH(QString, error);
        QFETCH(bool, hinted);
        const QString hint = connect_failure_hint(error);
        QCOMPARE(!hint.isEmpty(), hinted);
        if (hinted) {
            // The hint carries its own blank line because it is appended directly to the box text.
            QVERIFY(hint.startsWith(QLatin1String("\n\n")));
            QVERIFY(hint.contains(QLatin1String("sudo usermod -aG dialout $USER")));
            QVERIFY(hint.contains(QLatin1String("log out and in again")));
        }
    }

    // The box keeps its own text in front and adds the hint below it.
    void connectionFailedBoxCarriesTheHint_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("hinted");
        QTest::newRow("permission denied") << qt_error_string(EACCES) << true;
        QTest::newRow("port absent") << qt_error_string(ENOENT) << false;
    }
    void connectionFailedBoxCarriesTheHint() {
        QFETCH(QString, reason);
        QFETCH(bool, hinted);
        SerialRig rig(SerialRig::Ports::Fake);
        // Set before the connect attempt, which then meets this error when it opens the port.
        rig.fake->fail("open", reason);
        const auto shown = run_closing_messages([&] { rig->_toggle_connect(); });
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Connection Failed"));
        const QString text =
            QStringLiteral("Failed to open COM7: Failed to open serial port: %1").arg(reason);
        // The hint is worked out from the bare reason, so it must not vary with the prefixes in
        // front of it. Without a hint the text must match exactly, with nothing appended.
        QCOMPARE(shown[0].text, hinted ? text + connect_failure_hint(reason) : text);
        QVERIFY(!rig->_ser);
    }
};

QTEST_MAIN(TstConnectHint)
#include "tst_connect_hint.moc"
