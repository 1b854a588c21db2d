// make install and make uninstall underneath: the program installed into a temporary
// prefix, started through its link, and removed again, leaving the user's recordings.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The id names the menu entry, the metainfo file and the icons, and is also the value of the
// entry's Icon line, so these have to change together.
const QString APP_ID = QStringLiteral("com.velmora.KivoSerialMonitor");
const QString LINK = QStringLiteral("bin/kivo-serialmonitor");
const QString APP_DIR = QStringLiteral("lib/kivo-serialmonitor");
const QList<int> THEME_SIZES{16, 22, 24, 32, 48, 64, 128};

// An exit code of -1 stands for a command that crashed or did not finish, so a test for 0 covers
// those cases as well.
struct Finished {
    int exit_code = -1;
    QString output;
};

// Runs a command to its end with DESTDIR set (or unset when empty) and the offscreen platform.
Finished run(const QString& program, const QStringList& arguments, const QString& destdir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A DESTDIR inherited from the caller's environment would send the per-user install to another
    // place, so it is removed before the wanted one is set.
    env.remove(QStringLiteral("DESTDIR"));
    if (!destdir.isEmpty())
        env.insert(QStringLiteral("DESTDIR"), destdir);
    QProcess process;
    process.setProcessEnvironment(env);
    // Error output is merged in, so that a failed check can print the command's own messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    // exitCode means something only after a normal exit.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

// A file that cannot be opened gives an empty list, which then fails the callers' contains checks.
QStringList read_lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// exists() follows a link and is false when its target is gone. Without isSymLink(), a link left
// behind after the program was removed would count as uninstalled.
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

class TstInstall : public QObject {
    Q_OBJECT

private slots:
    void installedProgramRunsThroughItsLinkAndUninstallKeepsRecordings_data() {
        QTest::addColumn<bool>("staged");
        QTest::newRow("per-user prefix with a space") << false;
        QTest::newRow("staged under DESTDIR") << true;
    }
    void installedProgramRunsThroughItsLinkAndUninstallKeepsRecordings() {
        QFETCH(bool, staged);
        // The space in the folder's name is deliberate: it puts one into the per-user prefix,
        // which the menu entry must then quote.
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/kivo install XXXXXX"));
        QVERIFY(tmp.isValid());
        const QString destdir = staged ? tmp.filePath(QStringLiteral("stage")) : QString();
        // Staged, the prefix is /opt/kivo and the files land in <tmp>/stage/opt/kivo. Otherwise
        // destdir is empty and both paths are the same.
        const QString prefix =
            staged ? QStringLiteral("/opt/kivo") : tmp.filePath(QStringLiteral("home dir/.local"));
        // Where the files land; the installed files name prefix, without DESTDIR.
        const QDir root(destdir + prefix);
        // A per-user prefix usually has a bin folder already; it is not the install's to remove.
        if (!staged)
            QVERIFY(root.mkpath(QStringLiteral("bin")));

        const Finished install =
            run(QStringLiteral(KIVO_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(KIVO_BUILD_DIR), QStringLiteral("--prefix"),
                 prefix, QStringLiteral("--component"), QStringLiteral("app")},
                destdir);
        QVERIFY2(install.exit_code == 0, qPrintable(install.output));

        // CMake puts the component's name into the manifest's file name. Both rows write this same
        // file in the build folder, so each reads it right after its own install.
        const QString manifest =
            QDir(QStringLiteral(KIVO_BUILD_DIR)).filePath(QStringLiteral("install_manifest_app.txt"));
        const QStringList installed = read_lines(manifest);
        QStringList expected{LINK, APP_DIR + QStringLiteral("/KivoSerialMonitor"),
                             APP_DIR + QStringLiteral("/icons/norviklogo.png"),
                             QStringLiteral("share/applications/%1.desktop").arg(APP_ID),
                             QStringLiteral("share/metainfo/%1.metainfo.xml").arg(APP_ID)};
        for (int size : THEME_SIZES)
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(APP_ID);
        for (const QString& relative : expected)
            QVERIFY2(installed.contains(prefix + QLatin1Char('/') + relative), qPrintable(relative));
        // The manifest lists paths without DESTDIR, so the prefix is checked on the bare path and
        // the disk is searched with destdir put in front.
        for (const QString& path : installed) {
            QVERIFY2(path.startsWith(prefix + QLatin1Char('/')), qPrintable(path));
            QVERIFY2(present(destdir + path), qPrintable(path));
        }

        // The link leads to the real program, which lies in a folder of its own.
        const QFileInfo link(root.filePath(LINK));
        QVERIFY(link.isSymLink());
        const QString real_dir = root.filePath(APP_DIR);
        // Both sides are resolved, since the temporary folder may itself lie behind a link.
        // canonicalFilePath is empty for a missing file, but the loop above has already found the
        // program present.
        QCOMPARE(link.canonicalFilePath(),
                 QFileInfo(real_dir + QStringLiteral("/KivoSerialMonitor")).canonicalFilePath());
        QVERIFY(link.isExecutable());

        for (int size : THEME_SIZES) {
            // An icon that is missing or unreadable loads as a null image of size 0 x 0 and fails
            // the same comparison.
            const QImage icon(
                root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(APP_ID)));
            QCOMPARE(icon.size(), QSize(size, size));
        }

        // The menu entry starts the link by its full path, quoted where the path needs it.
        const QString entry = root.filePath(QStringLiteral("share/applications/%1.desktop").arg(APP_ID));
        const QStringList lines = read_lines(entry);
        const QString link_path = prefix + QLatin1Char('/') + LINK;
        // The per-user path contains "home dir" and is expected in quotes;
        // /opt/kivo/bin/kivo-serialmonitor is expected bare.
        const QString exec_arg = link_path.contains(QLatin1Char(' '))
                                     ? QLatin1Char('"') + link_path + QLatin1Char('"')
                                     : link_path;
        QVERIFY2(lines.contains(QStringLiteral("Exec=") + exec_arg),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("Icon=") + APP_ID));
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The validator is optional: where it is not installed, only the checks above apply.
        if (!validator.isEmpty()) {
            const Finished valid = run(validator, {entry}, QString());
            QVERIFY2(valid.exit_code == 0 && !valid.output.contains(QLatin1String("error")),
                     qPrintable(valid.output));
        }

        // Started through the link, the program keeps its data beside the real file.
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(link.filePath(), {});
        QVERIFY(app.waitForStarted());
        const QDir kivofiles(real_dir + QStringLiteral("/KivoFiles"));
        // The arrow picture is the sign that start-up has got as far as writing its data; the wait
        // ends as soon as the file exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(kivofiles.filePath(QStringLiteral("arrow_down.png"))).exists(),
                                 10000);
        QVERIFY(kivofiles.exists(QStringLiteral("Record")));
        // Still running here means that the program did not write its files and then crash.
        QCOMPARE(app.state(), QProcess::Running);
        // The program has to be gone before the uninstall, or it could still write files while the
        // folders are compared.
        app.kill();
        app.waitForFinished();
        // A data folder here would mean that the program took its place from the link instead of
        // from the real file.
        QVERIFY(!root.exists(QStringLiteral("bin/KivoFiles")));

        QVERIFY(kivofiles.mkpath(QStringLiteral("Record/2025-03/07")));
        QFile recording(kivofiles.filePath(QStringLiteral("Record/2025-03/07/09-05-02.txt")));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write("OK\n");
        recording.close();

        // CMake wants -D definitions before -P. DESTDIR is passed again because the manifest's
        // paths leave it out.
        const Finished uninstall = run(QStringLiteral(KIVO_CMAKE_COMMAND),
                                       {QStringLiteral("-DMANIFEST=") + manifest, QStringLiteral("-P"),
                                        QStringLiteral(KIVO_UNINSTALL_SCRIPT)},
                                       destdir);
        QVERIFY2(uninstall.exit_code == 0, qPrintable(uninstall.output));

        for (const QString& path : installed)
            QVERIFY2(!present(destdir + path), qPrintable(path));
        QVERIFY(recording.open(QIODevice::ReadOnly));
        QCOMPARE(recording.readAll(), QByteArray("OK\n"));
        // Nothing else is left: every remaining file is the program's data.
        QDirIterator left(root.path(), QDir::Files | QDir::System | QDir::Hidden,
                          QDirIterator::Subdirectories);
        // QDir::System makes the listing include links whose target is gone, so a dangling one is
        // noticed too.
        while (left.hasNext()) {
            const QString path = left.next();
            QVERIFY2(path.startsWith(kivofiles.path() + QLatin1Char('/')), qPrintable(path));
        }
        QCOMPARE(
            QDir(real_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("KivoFiles")});
        // The folders the install made are gone once empty; those that hold the recordings,
        // and the bin folder that was there before, stay.
        QStringList folders;
        // The walk starts one level above the prefix, so the prefix folder itself is listed.
        // QDir::Hidden is needed for the per-user row, whose prefix ends in .local.
        QDirIterator dirs(QFileInfo(destdir + prefix).path(),
                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (dirs.hasNext()) {
            const QString path = dirs.next();
            // KivoFiles itself does not match the trailing slash and stays in the list; only what
            // lies inside it is left out.
            if (!path.startsWith(kivofiles.path() + QLatin1Char('/')))
                folders << QDir(QFileInfo(destdir + prefix).path()).relativeFilePath(path);
        }
        folders.sort();
        const QString top = QFileInfo(prefix).fileName();
        // For /opt/kivo this gives kivo, kivo/lib, kivo/lib/kivo-serialmonitor and its KivoFiles.
        // The share folders must be gone, and in the staged row bin as well.
        QStringList kept{top, top + QStringLiteral("/lib"), top + QLatin1Char('/') + APP_DIR,
                         top + QLatin1Char('/') + APP_DIR + QStringLiteral("/KivoFiles")};
        if (!staged)
            kept << top + QStringLiteral("/bin");
        // The iterator promises no order, so both lists are sorted before they are compared.
        kept.sort();
        QCOMPARE(folders, kept);
    }
};

QTEST_GUILESS_MAIN(TstInstall)
#include "tst_install.moc"
