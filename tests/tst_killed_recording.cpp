// A program killed outright (SIGKILL) in the middle of a recording: the record
// file holds everything the monitor had shown by then. The test runs itself a
// second time as the program: a window on a pseudo-terminal, recording, with
// its real read timer, telling the test after every append how much received
// text it has shown so far.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "serial/qt_serial_port.h"
#include "support/pty_device.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const char* const CHILD_FOLDER_VARIABLE = "KIVO_KILLED_RECORDING_FOLDER";

// The device's stream: numbered lines, some with characters of several bytes.
QByteArray device_line(int n) {
    return QByteArray("reading ") + QByteArray::number(n) +
           " \xC2\xB0"
           "C \xE2\x9C\x93\r\n";
}

QByteArray shown_stream(int lines) {
    QByteArray stream;
    for (int n = 0; n < lines; ++n)
        stream += QByteArray(device_line(n)).replace("\r\n", "\n");
    return stream;
}

// The program side: records everything received until it is killed.
int run_recording_program(const QString& folder) {
    const AppDirs dirs = make_app_dirs(folder, folder);
    QDir().mkpath(dirs.record_dir);
    install_app_dirs(dirs);

    PtyDevice device;
    auto clocks = std::make_shared<ManualClocks>();
    MonitorSeams seams = test_seams(clocks);
    seams.port_factory = make_qt_serial_port;
    seams.port_lister = [path = device.slave_path()] {
        return std::optional<QStringList>(QStringList{path});
    };
    qint64 shown_bytes = 0;
    seams.append_observer = [&shown_bytes](bool record, qsizetype characters, qint64) {
        if (!record)
            return;
        // The stream's characters all take one UTF-16 unit each, so units count characters.
        shown_bytes += characters;
        std::printf("shown %lld\n", static_cast<long long>(shown_bytes));
        std::fflush(stdout);
    };
    KivoSerialMonitor window(seams);
    window._poll_ports();
    window._toggle_connect();
    window.rec_btn->click();
    if (!window._ser || !window._record_on)
        return 2;
    std::printf("recording %s\n", qPrintable(window._record_path));
    std::fflush(stdout);

    int next_line = 0;
    QTimer device_timer;
    QObject::connect(&device_timer, &QTimer::timeout, [&] {
        QByteArray bytes;
        for (int i = 0; i < 7; ++i)
            bytes += device_line(next_line++);
        device.write(bytes);
    });
    device_timer.start(15);
    return QApplication::exec();
}

} // namespace

class TstKilledRecording : public QObject {
    Q_OBJECT

private slots:
    void recordFileHoldsWhatWasShown() {
        QTemporaryDir folder;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(CHILD_FOLDER_VARIABLE), folder.path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted());

        // Kill it once it has shown a fair amount, right after some append.
        QByteArray output;
        qint64 last_reported = 0;
        QString record_path;
        QElapsedTimer waited;
        waited.start();
        while (last_reported < 20000 && waited.elapsed() < 20000) {
            if (!program.waitForReadyRead(1000) && program.state() != QProcess::Running)
                break;
            output += program.readAllStandardOutput();
            for (const QByteArray& line : output.split('\n')) {
                if (line.startsWith("shown "))
                    last_reported = line.mid(6).toLongLong();
                else if (line.startsWith("recording "))
                    record_path = QString::fromLocal8Bit(line.mid(10));
            }
        }
        QVERIFY2(program.state() == QProcess::Running, output.right(500).constData());
        program.kill(); // SIGKILL: no clean-up of any kind
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // Reports that were on their way when it died.
        output += program.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("shown ") && line.size() > 6)
                last_reported = std::max(last_reported, line.mid(6).toLongLong());
        }
        QVERIFY2(last_reported >= 20000, qPrintable(QString::number(last_reported)));
        QVERIFY(!record_path.isEmpty());

        QFile record(record_path);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray recorded = record.readAll();
        const QString recorded_text = QString::fromUtf8(recorded);
        // Everything shown is in the file, and nothing else than the stream.
        QVERIFY2(
            recorded_text.size() >= last_reported,
            qPrintable(QStringLiteral("%1 of %2 characters").arg(recorded_text.size()).arg(last_reported)));
        const QByteArray expected = shown_stream(int(recorded.size() / 20) + 100);
        QVERIFY(expected.startsWith(recorded));
        QVERIFY(QDir(folder.path()).exists());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray child_folder = qgetenv(CHILD_FOLDER_VARIABLE);
    if (!child_folder.isEmpty())
        return run_recording_program(QString::fromLocal8Bit(child_folder));
    TstKilledRecording test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killed_recording.moc"
