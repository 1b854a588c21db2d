// The built program started from a folder of its own: data folders and start-up failures.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class StartupTest : public QObject {
    Q_OBJECT

    // Copies the executable and its icons into a fresh folder and gives the copy's path.
    static QString install_copy(const QTemporaryDir& dir)
    {
        const QString exe = dir.filePath(QStringLiteral("KivoSerialMonitor"));
        if (!QFile::copy(QStringLiteral(KIVO_APP_EXECUTABLE), exe))
            return {};
        QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        return exe;
    }

    static QProcessEnvironment headless()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private slots:
    void startsAndCreatesItsFoldersBesideTheExecutable()
    {
        QTemporaryDir dir;
        const QString exe = install_copy(dir);
        QVERIFY(!exe.isEmpty());
        QProcess app;
        app.setProcessEnvironment(headless());
        app.start(exe, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(dir.filePath(QStringLiteral("KivoFiles/Record"))).exists(), 5000);
        // The window is up and the event loop runs: the program stays alive.
        QVERIFY(!app.waitForFinished(1500));
        QCOMPARE(app.state(), QProcess::Running);
        app.kill();
        app.waitForFinished();
    }

    void existingFoldersAndRecordingsAreLeftAlone()
    {
        QTemporaryDir dir;
        const QString exe = install_copy(dir);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("KivoFiles/Record/2025-03/07"))));
        const QString kept = dir.filePath(QStringLiteral("KivoFiles/Record/2025-03/07/09-05-02.txt"));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("OK\n");
        file.close();

        QProcess app;
        app.setProcessEnvironment(headless());
        app.start(exe, {});
        QVERIFY(!app.waitForFinished(1500));
        app.kill();
        app.waitForFinished();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("OK\n"));
    }

    void folderThatCannotBeCreatedEndsWithAMessage()
    {
        QTemporaryDir dir;
        const QString exe = install_copy(dir);
        QFile blocker(dir.filePath(QStringLiteral("KivoFiles")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcess app;
        app.setProcessEnvironment(headless());
        app.start(exe, {});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY(app.exitCode() != 0);
        const QString err = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("cannot create its data folders")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("is not a folder")), qPrintable(err));
        // A file in the way is not a folder-permission matter: no install advice.
        QVERIFY2(!err.contains(QLatin1String("make install")), qPrintable(err));
    }

    void readOnlyFolderEndsWithAMessage()
    {
        QTemporaryDir dir;
        const QString exe = install_copy(dir);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        QProcess app;
        app.setProcessEnvironment(headless());
        if (::geteuid() == 0) {
            // Root writes anywhere; run the program as an unprivileged user instead.
            app.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        }
        app.start(exe, {});
        QVERIFY(app.waitForFinished(10000));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QVERIFY2(app.exitCode() != 0 && app.exitCode() != 99, qPrintable(QString::number(app.exitCode())));
        const QString err = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitCode(), 2);
        QVERIFY2(err.contains(QLatin1String("cannot create its data folders")), qPrintable(err));
        // It says what to do: install per user, or run from a folder the user can write to.
        QVERIFY2(err.contains(QLatin1String("\"make install\"")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("a folder you can write to")), qPrintable(err));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("KivoFiles"))).exists());
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
