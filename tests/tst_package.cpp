// make package underneath: the .deb that CPack builds from this build, what it holds, and
// the program installed from it with dpkg into a scratch root, started by a user who
// cannot write there, and removed again.
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using kivo::test::make_data_home;
using kivo::test::run_unprivileged;
using kivo::test::set_mode;

namespace {

// The desktop entry, the AppStream metadata and the icons are all installed under this name, so
// the expected file list is built from it.
const QString APP_ID = QStringLiteral("com.velmora.KivoSerialMonitor");
// Kept without a leading slash: it is compared with archive paths stripped of "./" and joined to
// the scratch root with a slash of its own.
const QString APP_DIR = QStringLiteral("usr/lib/kivo-serialmonitor");

// An exit code of -1 covers every end that is not a normal exit: a failed start, a timeout or a
// crash.
struct Finished {
    int exit_code = -1;
    QString output;
};

// Standard error is merged into the output, so a failing check can print what the tool complained
// about.
Finished run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The wait of three minutes also returns false when the program could not be started, so a
    // missing tool ends up here too.
    if (!process.waitForFinished(180000))
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    // After a crash exitCode() means nothing, so it is replaced by -1 and cannot pass for success.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

// dpkg on a scratch root that has only the database dpkg needs. The package's
// dependencies are those of the running system, not of the scratch root.
QStringList dpkg_on(const QString& root, const QStringList& arguments) {
    QStringList all{QStringLiteral("--root=") + root, QStringLiteral("--force-depends")};
    // Without root rights dpkg refuses to install or remove unless this is forced; root runs
    // without it.
    if (::geteuid() != 0)
        all << QStringLiteral("--force-not-root");
    return all + arguments;
}

} // namespace

class TstPackage : public QObject {
    Q_OBJECT

    QTemporaryDir _out;
    // Full path of the built package, set by initTestCase(), which Qt Test runs first; if that
    // fails, the tests that read this path are not run.
    QString _deb;

private slots:
    void initTestCase() {
        QVERIFY(_out.isValid());
        // CPack reads the configuration of this build but writes the package to the temporary
        // folder, so packages from earlier runs cannot be picked up.
        const Finished cpack =
            run(QStringLiteral(KIVO_CPACK_COMMAND),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(KIVO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), _out.path()});
        QVERIFY2(cpack.exit_code == 0, qPrintable(cpack.output));
        // The wildcard covers version and architecture. The count check returns from the function
        // on a mismatch, so first() is not reached with an empty list.
        const QStringList debs = QDir(_out.path()).entryList({QStringLiteral("kivo-serialmonitor_*.deb")});
        QCOMPARE(debs.size(), 1);
        _deb = QDir(_out.path()).filePath(debs.first());
    }

    void packageHoldsTheProgramAndItsDesktopFiles() {
        const Finished listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), _deb});
        QCOMPARE(listing.exit_code, 0);
        QStringList files;
        for (const QString& line : listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Takes what follows " ./" and cuts a link's target: "... ./usr/bin/kivo-serialmonitor
            // -> ../lib/..." becomes "usr/bin/kivo-serialmonitor". The target's "../" does not
            // match " ./".
            const QString path = line.section(QLatin1String(" ./"), 1).section(QLatin1String(" -> "), 0, 0);
            // Directory entries end in a slash and are left out; files and symbolic links stay.
            if (!path.endsWith(QLatin1Char('/')))
                files << path;
        }
        // The list is exact: a file added to the package fails the test just as a missing one
        // does, so new installed files must be entered here.
        QStringList expected{QStringLiteral("usr/bin/kivo-serialmonitor"),
                             APP_DIR + QStringLiteral("/KivoSerialMonitor"),
                             APP_DIR + QStringLiteral("/icons/norviklogo.png"),
                             QStringLiteral("usr/share/applications/%1.desktop").arg(APP_ID),
                             QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(APP_ID),
                             QStringLiteral("usr/share/doc/kivo-serialmonitor/copyright"),
                             QStringLiteral("usr/share/doc/kivo-serialmonitor/changelog.gz"),
                             QStringLiteral("usr/share/man/man1/kivo-serialmonitor.1.gz")};
        // The first arg() fills both %1 markers, so 16 gives "16x16"; the second puts the
        // application id into %2.
        for (int size : {16, 22, 24, 32, 48, 64, 128})
            expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(APP_ID);
        expected.sort();
        files.sort();
        QCOMPARE(files, expected);
        // The link's target was cut off above, so it is checked here on the raw listing. Being
        // relative, it also resolves inside a scratch root.
        QVERIFY2(listing.output.contains(QLatin1String(
                     "./usr/bin/kivo-serialmonitor -> ../lib/kivo-serialmonitor/KivoSerialMonitor")),
                 qPrintable(listing.output));
    }

    void controlFieldsNameTheLibrariesAndTheEmojiFont() {
        const Finished fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), _deb});
        QCOMPARE(fields.exit_code, 0);
        // MultilineOption lets ^ and $ match at each line, so a field is found anywhere in the
        // output. A field that is absent gives an empty string.
        const auto field = [&](const QString& name) {
            const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(name),
                                          QRegularExpression::MultilineOption);
            return line.match(fields.output).captured(1);
        };
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("kivo-serialmonitor"));
        QCOMPARE(field(QStringLiteral("Version")), QStringLiteral("1.1"));
        // Worked out from the program's own links by dpkg-shlibdeps, with versions.
        const QString depends = field(QStringLiteral("Depends"));
        // The "(>=" is part of the match, so a dependency listed without a minimum version fails.
        for (const char* library : {"libc6 (>=", "libqt6core6 (>=", "libqt6gui6 (>=", "libqt6widgets6 (>=",
                                    "libqt6serialport6 (>="})
            QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
        QCOMPARE(field(QStringLiteral("Recommends")), QStringLiteral("fonts-noto-color-emoji"));
        QVERIFY(!field(QStringLiteral("Maintainer")).isEmpty());
    }

    // Installed system-wide, the program lies where its user cannot write: its data goes to
    // the user's data folder, and removing the package leaves the recordings there.
    void installedProgramKeepsDataWithTheUserAndRemovalLeavesIt() {
        // Program and data lie in separate folders, so closing the one to writing leaves the other
        // writable.
        QTemporaryDir scratch, data;
        QVERIFY(scratch.isValid() && data.isValid());
        const QString root = scratch.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/var/lib/dpkg/updates")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/var/lib/dpkg/info")));
        // An empty status file tells dpkg that no package is installed in this root yet.
        QFile status(root + QStringLiteral("/var/lib/dpkg/status"));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.close();

        const Finished install =
            run(QStringLiteral("dpkg"), dpkg_on(root, {QStringLiteral("--install"), _deb}));
        QVERIFY2(install.exit_code == 0, qPrintable(install.output));
        // Closed to the user as /usr is: root-owned when installed by root, read-only otherwise.
        const QString app_dir = root + QLatin1Char('/') + APP_DIR;
        // QTemporaryDir creates its folder for the owner alone, so it is opened for another user
        // to reach the program. The program's folder is closed only now, because dpkg had to write
        // there first.
        QVERIFY(set_mode(scratch.path(), 0755) && set_mode(app_dir, 0555));
        const QString data_home = make_data_home(data, true);
        QVERIFY(!data_home.isEmpty());

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
        app.setProcessEnvironment(env);
        run_unprivileged(app);
        // Started through the link in usr/bin, so the link has to lead to a working program.
        app.start(root + QStringLiteral("/usr/bin/kivo-serialmonitor"), {});
        QVERIFY(app.waitForStarted());
        const QDir kivofiles(data_home + QStringLiteral("/kivo-serialmonitor/KivoFiles"));
        // The program creates its files some time after it starts, so the check is repeated for up
        // to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(kivofiles.exists(QStringLiteral("arrow_down.png")), 10000);
        QVERIFY(kivofiles.exists(QStringLiteral("Record")));
        // Still running after another second is the pass; if it ended early, its error output is
        // shown.
        QVERIFY2(!app.waitForFinished(1000), app.readAllStandardError().constData());
        app.kill();
        app.waitForFinished();
        // Hidden entries count too, so anything the program wrote beside itself shows up. QDir
        // sorts without regard to case, which puts "icons" before "KivoSerialMonitor".
        QCOMPARE(QDir(app_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("icons"), QStringLiteral("KivoSerialMonitor")}));

        // Stands in for a recording made by the user, a file the package does not own.
        QVERIFY(kivofiles.mkpath(QStringLiteral("Record/2025-03/07")));
        QFile recording(kivofiles.filePath(QStringLiteral("Record/2025-03/07/09-05-02.txt")));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write("OK\n");
        recording.close();

        // Deleting entries needs write permission on their folder, so a dpkg run without root
        // rights could not empty it at 0555.
        QVERIFY(set_mode(app_dir, 0755));
        const Finished remove =
            run(QStringLiteral("dpkg"),
                dpkg_on(root, {QStringLiteral("--remove"), QStringLiteral("kivo-serialmonitor")}));
        QVERIFY2(remove.exit_code == 0, qPrintable(remove.output));
        // exists() follows links and would be false for a link left dangling, so the link itself
        // is asked for.
        QVERIFY(!QFileInfo(root + QStringLiteral("/usr/bin/kivo-serialmonitor")).isSymLink());
        QVERIFY(!QFileInfo::exists(app_dir));
        QVERIFY(recording.open(QIODevice::ReadOnly));
        QCOMPARE(recording.readAll(), QByteArray("OK\n"));
    }
};

QTEST_GUILESS_MAIN(TstPackage)
#include "tst_package.moc"
