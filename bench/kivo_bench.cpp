// Receive-path benchmark: a device on a pseudo-terminal feeds the real window
// through the production serial layer; one table row per run.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_placement.h"
#include "bench/device_writer.h"
#include "bench/run_stats.h"
#include "serial/hex_text.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::bench;

namespace {

struct RunOptions {
    Pattern pattern = Pattern::AsciiLines;
    double rate = 92160; // bytes per second; 0 = as fast as the program takes it
    double seconds = 2;
    bool record = false;
};

QString rate_text(double rate) {
    return rate > 0 ? QString::number(qint64(rate)) : QStringLiteral("max");
}

// What the monitor must show for the bytes sent, after the receive path's
// documented transformations.
QString expected_ascii(const QByteArray& sent) {
    QByteArray text = sent;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace(QByteArray(1, '\0'), QByteArray());
    return QString::fromUtf8(text);
}

// How many characters the monitor shows for the first sent bytes of a
// pattern, worked out without building the text (the run is still measured).
qint64 expected_shown_chars(Pattern pattern, qint64 sent) {
    switch (pattern) {
    case Pattern::AsciiLines: {
        // 80 characters, CR, LF: CR LF becomes one line feed.
        const qint64 line = pattern_bytes(pattern, 0, 200).indexOf('\n') + 1;
        return sent / line * (line - 1) + std::min(sent % line, line - 1);
    }
    case Pattern::AsciiNoBreaks:
        return sent;
    case Pattern::HexBursts:
    case Pattern::HexContinuous:
        return 3 * sent;
    }
    return sent;
}

QString header() {
    return QStringLiteral(
        "| pattern | rate B/s | rec | sent B | monitor | record | MB/s | CPU % | CPU s/MB | late p50 ms "
        "| late p99 ms | late max ms | longest append ms | click ms | RSS start MB | RSS end MB "
        "| RSS B per text B |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|");
}

int run_once(const RunOptions& options, int argc, char** argv) {
    int master = -1;
    int slave = -1;
    char slave_name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, slave_name, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 2;
    }
    // The monitor opens the slave by its path; this process keeps only the master.
    ::close(slave);
    DeviceWriter device(master, options.pattern, options.rate, options.seconds);

    QApplication app(argc, argv);
    QTemporaryDir data;
    const AppDirs dirs = make_app_dirs(data.path(), data.path());
    QDir().mkpath(dirs.record_dir);
    install_app_dirs(dirs);

    qsizetype received_chars = 0;
    qint64 longest_append_ns = 0;
    MonitorSeams seams = MonitorSeams::production();
    const QString port = QString::fromLocal8Bit(slave_name);
    seams.port_lister = [port] { return std::optional<QStringList>(QStringList{port}); };
    seams.append_observer = [&](bool record, qsizetype chars, qint64 ns) {
        if (record)
            received_chars += chars;
        longest_append_ns = std::max(longest_append_ns, ns);
    };

    KivoSerialMonitor window(seams);
    // Measured at the window's full first size, as on a desktop screen, whatever the
    // size of the virtual screen (the window would otherwise shrink to fit it).
    window.resize(FIRST_WINDOW_SIZE);
    window.show();
    if (pattern_is_hex(options.pattern))
        window.mode_switch->set_hex(true);
    window._toggle_connect();
    if (!window._ser) {
        std::fprintf(stderr, "could not connect to %s\n", slave_name);
        return 2;
    }
    if (options.record)
        window._toggle_rec();
    window.monitor->clear();
    received_chars = 0;
    longest_append_ns = 0;
    QCoreApplication::processEvents();

    Lateness lateness;
    QElapsedTimer probe_clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lateness.add(std::max(0.0, double(probe_clock.nsecsElapsed()) / 1e6 - 10.0));
        probe_clock.restart();
    });

    // A click on Auto-Scroll posted half-way: how long until the window answers it.
    double click_ms = -1;
    QElapsedTimer click_clock;
    QObject::connect(window.auto_chk, &QCheckBox::toggled, [&] {
        if (click_clock.isValid() && click_ms < 0)
            click_ms = double(click_clock.nsecsElapsed()) / 1e6;
    });
    auto post_click = [&] {
        const QPointF at(window.auto_chk->width() / 2.0, window.auto_chk->height() / 2.0);
        const QPointF global = window.auto_chk->mapToGlobal(at);
        click_clock.start();
        QCoreApplication::postEvent(window.auto_chk, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                                     Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(window.auto_chk, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                     Qt::LeftButton, Qt::NoButton, {}));
    };
    QTimer::singleShot(int(options.seconds * 500), post_click);

    const qint64 rss_start = resident_bytes();
    const double cpu_start = cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    probe_clock.start();
    probe.start(10);
    device.start();

    // Run until the device has finished and everything it sent is shown, or
    // until nothing more arrives for a long while.
    qint64 sent = -1;
    qint64 expected_chars = 0;
    qsizetype last_seen = -1;
    QElapsedTimer since_progress;
    since_progress.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (sent < 0 && device.finished()) {
            sent = device.wait_for_bytes_written();
            expected_chars = expected_shown_chars(options.pattern, sent);
        }
        if (received_chars != last_seen) {
            last_seen = received_chars;
            since_progress.restart();
        }
        if (sent >= 0 && received_chars >= expected_chars)
            loop.quit();
        // A monitor that falls far behind (one endless line) ends the run
        // after a while; the row then says how much was still to show.
        if (since_progress.elapsed() > 20000 || (sent >= 0 && wall.elapsed() > 1000 * (options.seconds + 60)))
            loop.quit();
        if (!window._ser) {
            std::fprintf(stderr, "the port closed during the run\n");
            loop.quit();
        }
    });
    check.start(50);
    loop.exec();
    check.stop();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpu_seconds() - cpu_start;
    const qint64 rss_end = resident_bytes();
    probe.stop();

    const QByteArray sent_bytes = pattern_bytes(options.pattern, 0, std::max<qint64>(sent, 0));
    const QString expected = pattern_is_hex(options.pattern) ? bytes_to_hex(sent_bytes) + QLatin1Char(' ')
                                                             : expected_ascii(sent_bytes);
    QString shown = window.monitor->toPlainText();
    if (pattern_is_hex(options.pattern))
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool monitor_ok = shown == expected;
    const bool behind = received_chars < expected_chars;
    const qsizetype monitor_chars = window.monitor->toPlainText().size();

    QString record_state = QStringLiteral("-");
    if (options.record) {
        QFile file(window._record_path);
        QString recorded;
        if (file.open(QIODevice::ReadOnly))
            recorded = QString::fromUtf8(file.readAll());
        if (pattern_is_hex(options.pattern))
            recorded.replace(QLatin1Char('\n'), QLatin1Char(' '));
        record_state = recorded == shown ? QStringLiteral("exact") : QStringLiteral("LOSS");
    }

    const double megabytes = double(std::max<qint64>(sent, 0)) / 1e6;
    std::printf("| %s | %s | %s | %lld | %s | %s | %.2f | %.1f | %.3f | %.1f | %.1f | %.1f | %.1f | %s | "
                "%.0f | %.0f | "
                "%.2f |\n",
                qPrintable(pattern_name(options.pattern)), qPrintable(rate_text(options.rate)),
                options.record ? "on" : "off", (long long)sent,
                monitor_ok ? "exact"
                : behind   ? qPrintable(QStringLiteral("behind %1 B").arg(expected_chars - received_chars))
                           : "LOSS",
                qPrintable(record_state), megabytes / elapsed, 100.0 * cpu / elapsed,
                megabytes > 0 ? cpu / megabytes : 0.0, lateness.percentile(50), lateness.percentile(99),
                lateness.max(), double(longest_append_ns) / 1e6,
                click_ms < 0 ? "-" : qPrintable(QString::number(click_ms, 'f', 1)), double(rss_start) / 1e6,
                double(rss_end) / 1e6,
                monitor_chars > 0 ? double(rss_end - rss_start) / double(monitor_chars) : 0.0);
    std::fflush(stdout);
    ::close(master);
    return monitor_ok && record_state != QLatin1String("LOSS") ? 0 : 1;
}

QStringList split_option(const QString& value) {
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void usage() {
    std::printf("usage: kivo_bench [--patterns ascii-lines,ascii-nobreak,hex-bursts,hex-stream]\n"
                "                  [--rates 11520,92160,1000000,max] [--record on,off] [--seconds N]\n"
                "Runs every combination in a process of its own and prints one table row each.\n");
}

} // namespace

int main(int argc, char** argv) {
    QStringList patterns{"ascii-lines", "ascii-nobreak", "hex-bursts", "hex-stream"};
    QStringList rates{"11520", "92160", "1000000", "max"};
    QStringList records{"off", "on"};
    QString seconds = QStringLiteral("1.5");
    bool single = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (arg == QLatin1String("--run"))
            single = true;
        else if (arg == QLatin1String("--patterns") || arg == QLatin1String("--pattern"))
            patterns = split_option(value), ++i;
        else if (arg == QLatin1String("--rates") || arg == QLatin1String("--rate"))
            rates = split_option(value), ++i;
        else if (arg == QLatin1String("--record"))
            records = split_option(value), ++i;
        else if (arg == QLatin1String("--seconds"))
            seconds = value, ++i;
        else {
            usage();
            return arg == QLatin1String("--help") ? 0 : 2;
        }
    }

    if (single) {
        RunOptions options;
        bool ok = false;
        options.pattern = pattern_from_name(patterns.value(0), &ok);
        options.rate = rates.value(0) == QLatin1String("max") ? 0 : rates.value(0).toDouble();
        options.record = records.value(0) == QLatin1String("on");
        options.seconds = seconds.toDouble();
        if (!ok || options.seconds <= 0) {
            usage();
            return 2;
        }
        return run_once(options, argc, argv);
    }

    std::printf("%s\n", qPrintable(header()));
    std::fflush(stdout);
    int failures = 0;
    for (const QString& pattern : patterns)
        for (const QString& rate : rates)
            for (const QString& record : records) {
                QProcess run;
                run.setProcessChannelMode(QProcess::ForwardedChannels);
                run.start(QString::fromLocal8Bit(argv[0]), {"--run", "--pattern", pattern, "--rate", rate,
                                                            "--record", record, "--seconds", seconds});
                run.waitForFinished(-1);
                failures += run.exitCode() != 0;
            }
    return failures == 0 ? 0 : 1;
}
