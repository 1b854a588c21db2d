// The built program started from a folder of its own: where its data folders go,
// and how a start-up that cannot make them ends.
#include "app/constants.h"
#include "app/startup.h"
#include "support/unprivileged.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using kivo::test::make_data_home;
using kivo::test::run_unprivileged;
using kivo::test::set_mode;

namespace {

// Copies the executable into dir and gives the copy's path.
QString install_copy(const QTemporaryDir& dir) {
    const QString exe = dir.filePath(QStringLiteral("KivoSerialMonitor"));
    if (!QFile::copy(QStringLiteral(KIVO_APP_EXECUTABLE), exe))
        return {};
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return exe;
}

// The environment of a started copy: its data location at data_home, and with or without a display.
QProcessEnvironment environment(const QString& data_home, bool display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Where the program keeps KivoFiles in the user's data location.
QString user_kivofiles(const QString& data_home) {
    return QDir(data_home).filePath(DATA_LOCATION_NAME + QStringLiteral("/KivoFiles"));
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void startsAndCreatesItsFoldersBesideTheExecutable() {
        QTemporaryDir dir, data;
        const QString exe = install_copy(dir);
        QVERIFY(!exe.isEmpty());
        QProcess app;
        app.setProcessEnvironment(environment(data.path(), true));
        app.start(exe, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("KivoFiles/arrow_down.png"))),
                                 5000);
        QVERIFY(QDir(dir.filePath(QStringLiteral("KivoFiles/Record"))).exists());
        // The window is up and the event loop runs: the program stays alive.
        QVERIFY(!app.waitForFinished(1500));
        QCOMPARE(app.state(), QProcess::Running);
        app.kill();
        app.waitForFinished();
        // A folder it can write to keeps everything: the user's data location stays untouched.
        QVERIFY(QDir(data.path()).isEmpty());
    }

    void existingFoldersAndRecordingsAreLeftAlone() {
        QTemporaryDir dir, data;
        const QString exe = install_copy(dir);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("KivoFiles/Record/2025-03/07"))));
        const QString kept = dir.filePath(QStringLiteral("KivoFiles/Record/2025-03/07/09-05-02.txt"));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("OK\n");
        file.close();

        QProcess app;
        app.setProcessEnvironment(environment(data.path(), true));
        app.start(exe, {});
        QVERIFY(!app.waitForFinished(1500));
        app.kill();
        app.waitForFinished();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("OK\n"));
    }

    // A file where a folder belongs, in a folder the user owns, is the user's to move:
    // the program says so rather than keep its data elsewhere.
    void fileInTheWayEndsWithAMessage() {
        QTemporaryDir dir, data;
        const QString exe = install_copy(dir);
        QFile blocker(dir.filePath(QStringLiteral("KivoFiles")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcess app;
        app.setProcessEnvironment(environment(data.path(), false));
        app.start(exe, {});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("cannot create its data folders")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("is not a folder")), qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("data folder:")), qPrintable(err));
        QVERIFY(QDir(data.path()).isEmpty());
    }

    // A copy installed where the user cannot write (as under /usr) keeps KivoFiles in the
    // user's data location, with the same layout, and starts.
    void closedProgramFolderKeepsDataInTheUsersDataFolder_data() {
        QTest::addColumn<bool>("closed_kivofiles_beside");
        QTest::newRow("nothing beside the program") << false;
        QTest::newRow("a KivoFiles beside it the user cannot write to") << true;
    }
    void closedProgramFolderKeepsDataInTheUsersDataFolder() {
        QFETCH(bool, closed_kivofiles_beside);
        QTemporaryDir dir, data;
        const QString exe = install_copy(dir);
        const QString data_home = make_data_home(data, true);
        QVERIFY(!data_home.isEmpty());
        const QString beside = dir.filePath(QStringLiteral("KivoFiles"));
        if (closed_kivofiles_beside)
            QVERIFY(QDir().mkpath(beside + QStringLiteral("/Record")) && set_mode(beside, 0555));
        QVERIFY(set_mode(dir.path(), 0555));

        QProcess app;
        app.setProcessEnvironment(environment(data_home, true));
        run_unprivileged(app);
        app.start(exe, {});
        QVERIFY(app.waitForStarted());
        const QDir kivofiles(user_kivofiles(data_home));
        QTRY_VERIFY_WITH_TIMEOUT(kivofiles.exists(QStringLiteral("arrow_down.png")), 10000);
        QVERIFY(kivofiles.exists(QStringLiteral("Record")));
        QVERIFY2(!app.waitForFinished(1000), app.readAllStandardError().constData());
        app.kill();
        app.waitForFinished();
        set_mode(dir.path(), 0755);
        set_mode(beside, 0755);
        QCOMPARE(QFileInfo::exists(beside), closed_kivofiles_beside);
        QVERIFY(!QFileInfo::exists(beside + QStringLiteral("/arrow_down.png")));
    }

    // Neither beside the program nor in the user's data location: the message names both
    // places, on the standard error stream and, where there is a display, in a box.
    void noWritableFolderEndsWithAMessage_data() {
        QTest::addColumn<bool>("display");
        QTest::newRow("no display") << false;
        QTest::newRow("a display") << true;
    }
    void noWritableFolderEndsWithAMessage() {
        QFETCH(bool, display);
        QTemporaryDir dir, data;
        const QString exe = install_copy(dir);
        const QString data_home = make_data_home(data, false);
        QVERIFY(!data_home.isEmpty());
        QVERIFY(set_mode(dir.path(), 0555));

        QProcess app;
        QString err;
        connect(&app, &QProcess::readyReadStandardError,
                [&] { err += QString::fromLocal8Bit(app.readAllStandardError()); });
        app.setProcessEnvironment(environment(data_home, display));
        run_unprivileged(app);
        app.start(exe, {});
        if (display) {
            // The message is out, and the box holds the program until the user closes it.
            QTRY_VERIFY_WITH_TIMEOUT(err.contains(QLatin1Char('\n')) || app.state() != QProcess::Running,
                                     10000);
            QVERIFY(!app.waitForFinished(1500));
            app.kill();
        }
        QVERIFY(app.waitForFinished(10000));
        err += QString::fromLocal8Bit(app.readAllStandardError());
        set_mode(dir.path(), 0755);
        set_mode(data_home, 0755);
        if (!display) {
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 2);
        }
        QVERIFY2(err.contains(QLatin1String("cannot create its data folders")), qPrintable(err));
        QVERIFY2(err.contains(dir.filePath(QStringLiteral("KivoFiles"))), qPrintable(err));
        QVERIFY2(err.contains(data_home), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("a folder you can write to")), qPrintable(err));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("KivoFiles"))).exists());
    }

    void failureBoxShowsTheText() {
        const QString text = QStringLiteral("Kivo-SerialMonitor cannot create its data folders: test");
        const auto shown = test::run_closing_messages([&] { show_startup_failure(text); });
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, APP_TITLE);
        QCOMPARE(shown[0].text, text);
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
    }

    void displayIsThereWhenAnnounced_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("available");
        QTest::newRow("nothing") << QString() << QString() << false;
        QTest::newRow("empty DISPLAY") << QStringLiteral("DISPLAY") << QString() << false;
        QTest::newRow("X") << QStringLiteral("DISPLAY") << QStringLiteral(":0") << true;
        QTest::newRow("Wayland") << QStringLiteral("WAYLAND_DISPLAY") << QStringLiteral("wayland-0") << true;
        QTest::newRow("a named platform")
            << QStringLiteral("QT_QPA_PLATFORM") << QStringLiteral("offscreen") << true;
    }
    void displayIsThereWhenAnnounced() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, available);
        QProcessEnvironment env;
        if (!variable.isEmpty())
            env.insert(variable, value);
        QCOMPARE(display_available(env), available);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
