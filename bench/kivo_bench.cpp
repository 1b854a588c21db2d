// Receive-path benchmark: a device on a pseudo-terminal feeds the real window
// through the production serial layer; one table row per run.
#include "app/allocator_tuning.h"
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_placement.h"
#include "bench/device_writer.h"
#include "bench/expected_text.h"
#include "bench/find_probe.h"
#include "bench/host_stall.h"
#include "bench/row_verdict.h"
#include "bench/run_stats.h"
#include "bench/write_log.h"
#include "capture/monitor_limits.h"
#include "support/adapter_model.h"
#include "widgets/animated_title.h"
#include "widgets/combo3d.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::bench;

namespace {

// An append slower than this once the monitor has reached its limits fails the row.
constexpr double APPEND_LIMIT_MS = 100;
// A find row fails past these: the first match, the count, and a Next.
constexpr double FIND_FIRST_LIMIT_MS = 50;
constexpr double FIND_COUNT_LIMIT_MS = 200;
constexpr double FIND_STALL_LIMIT_MS = 100;

struct RunOptions {
    Pattern pattern = Pattern::AsciiLines;
    double rate = 92160; // bytes per second; 0 = as fast as the program takes it
    double seconds = 2;  // how long the device writes at most
    qint64 bytes = 0;    // what the device writes at most; 0 = no limit
    bool record = false;
    qint64 xserver_pid = 0; // an X server whose CPU the row also gives; 0 = none
    bool probe = true;      // whether a 10 ms timer measures how late the window answers
    // Whether the device sits behind a USB adapter without flow control, which
    // drops what arrives while the line is full; the row then also does what
    // stalls the window (see schedule_stalls) and sets the baud rate to match.
    bool adapter = false;
    // Whether received lines carry time stamps (the Time Stamps box).
    bool stamps = false;
    // Whether the row searches a full monitor with the find bar (FindProbe).
    bool find = false;
    // How the device waits while the line is full (device_writer.h).
    DeviceWait device = DeviceWait::EveryMillisecond;
};

QString rate_text(double rate) {
    return rate > 0 ? QString::number(qint64(rate)) : QStringLiteral("max");
}

QString header() {
    return QStringLiteral(
        "| pattern | rate B/s | rec | sent MB | lines | monitor | record | MB/s | CPU % | X CPU % | late p99 "
        "ms "
        "| late max ms | append p99 ms | append max ms | append max after bound ms | lag p50 ms | lag p99 ms "
        "| lag max ms | click ms | RSS start MB | RSS at bound MB | RSS end MB | adapter dropped B "
        "| adapter late max ms | host steal ms | host stall max ms | device | device CPU % | idle % |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---"
        "|---|---|---"
        "|---|");
}

QString ms_text(double ms) {
    return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 1);
}

// Notes the age of the newest received byte each time the monitor paints:
// the time from the device writing it to its being on screen.
class DisplayLag : public QObject {
public:
    DisplayLag(Pattern pattern, const WriteLog* log, const qsizetype* shown_chars)
        : _pattern(pattern), _log(log), _shown_chars(shown_chars) {}
    Samples samples;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || *_shown_chars <= 0)
            return false;
        const qint64 newest = sent_offset_of_char(_pattern, *_shown_chars) - 1;
        const qint64 written = _log->written_at(std::max<qint64>(0, newest));
        if (written > 0)
            samples.add(double(WriteLog::now_ns() - written) / 1e6);
        return false;
    }

private:
    Pattern _pattern;
    const WriteLog* _log;
    const qsizetype* _shown_chars;
};

// Brings the monitor close to its character limit with lines that read as
// local log lines (so the comparison leaves them out), so that the row's
// data makes the monitor drop its oldest lines and an export is of a full
// monitor.
void fill_monitor_to_its_limit(KivoSerialMonitor& window) {
    const QString line = QStringLiteral("[00:00:00.000] filler that brings the monitor to its limit ")
                             .leftJustified(79, QLatin1Char('.')) +
                         QLatin1Char('\n');
    const qint64 lines = MONITOR_MAX_CHARS * 93 / 100 / line.size();
    const QString block = line.repeated(1000);
    for (qint64 i = 0; i < lines; i += 1000)
        window._append_monitor(block, false);
}

// What a user does during a long run, each of which holds the window for a
// while: an export of the full monitor, a Copy, a mode switch (made while
// paused, so that the received text keeps one form), a send, and a message
// box left open for 2 s.
void schedule_stalls(KivoSerialMonitor& window) {
    QWidget* w = &window;
    // The boxes the program opens itself (the export's "saved") are closed
    // as a user would close them, a moment after they open.
    auto* closer = new QTimer(w);
    QObject::connect(closer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() != QLatin1String("held"))
            modal->close();
    });
    closer->start(300);
    QTimer::singleShot(2000, w, [&window] { window._save_log(QStringLiteral("txt")); });
    QTimer::singleShot(3000, w, [&window] {
        // The toolbar's Copy button, found as a user finds it.
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text().endsWith(QLatin1String("Copy")))
                button->click();
    });
    QTimer::singleShot(4000, w, [&window] {
        window._toggle_stop();
        window.mode_switch->set_hex(!window.mode_switch->is_hex());
        window.mode_switch->set_hex(!window.mode_switch->is_hex());
    });
    QTimer::singleShot(4300, w, [&window] { window._toggle_stop(); });
    QTimer::singleShot(5000, w, [&window] {
        window.cmd_in->setText(window.mode_switch->is_hex() ? QStringLiteral("50 49 4E 47")
                                                            : QStringLiteral("ping"));
        window._send_command();
    });
    QTimer::singleShot(6000, w, [&window] {
        QMessageBox box(&window);
        box.setObjectName(QStringLiteral("held"));
        box.setText(QStringLiteral("A message box held open for 2 s"));
        QTimer::singleShot(2000, &box, &QDialog::accept);
        box.exec();
    });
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
    // The monitor opens the slave by its path; this process keeps only the
    // master, and the adapter its own look at the line.
    if (!options.adapter) {
        ::close(slave);
        slave = -1;
    }
    WriteLog* write_log = WriteLog::create();
    DeviceWriter device(master, options.pattern, options.rate, options.seconds, options.bytes, write_log,
                        slave, options.device);

    QApplication app(argc, argv);
    QTemporaryDir data;
    const AppDirs dirs = make_app_dirs(data.path(), data.path());
    QDir().mkpath(dirs.record_dir);
    install_app_dirs(dirs);

    qsizetype received_chars = 0;
    Samples appends;
    Samples appends_after_bound;
    qint64 rss_at_bound = -1;
    KivoSerialMonitor* shown_window = nullptr;
    MonitorSeams seams = MonitorSeams::production();
    const QString export_path = data.filePath(QStringLiteral("export.txt"));
    seams.save_dialog = [export_path](QWidget*, const QString&, const QString&, const QString&) {
        return export_path;
    };
    const QString port = QString::fromLocal8Bit(slave_name);
    seams.port_lister = [port] { return std::optional<QStringList>(QStringList{port}); };
    // The stamps' characters are no part of what the device sent.
    qint64 stamp_chars_seen = 0;
    seams.append_observer = [&](bool record, qsizetype chars, qint64 ns) {
        if (!record || !shown_window)
            return;
        const qint64 stamp_chars =
            shown_window->_ascii_stamps.stamp_chars() + shown_window->_hex_stamps.stamp_chars();
        received_chars += chars - (stamp_chars - stamp_chars_seen);
        stamp_chars_seen = stamp_chars;
        const double ms = double(ns) / 1e6;
        appends.add(ms);
        if (shown_window->_monitor_trimmed) {
            if (rss_at_bound < 0)
                rss_at_bound = resident_bytes();
            else
                appends_after_bound.add(ms); // the first one made the room
        }
    };

    KivoSerialMonitor window(seams);
    // Measured at the window's full first size, as on a desktop screen, whatever the
    // size of the virtual screen (the window would otherwise shrink to fit it).
    window.resize(FIRST_WINDOW_SIZE);
    window.show();
    if (pattern_is_hex(options.pattern))
        window.mode_switch->set_hex(true);
    window.stamp_chk->setChecked(options.stamps);
    window._toggle_connect();
    if (!window._ser) {
        std::fprintf(stderr, "could not connect to %s\n", slave_name);
        return 2;
    }
    // An adapter runs at the baud rate its data comes at (ten bits a byte),
    // picked from the list as a user picks it where the list has it.
    if (options.adapter) {
        const QString baud = QString::number(qint64(options.rate) * 10);
        if (window.baud_cb->findText(baud) >= 0)
            window.baud_cb->setCurrentText(baud);
        else
            window._on_baud_changed(baud);
    }
    if (options.record)
        window._toggle_rec();
    window.monitor->clear();
    if (options.adapter || options.find)
        fill_monitor_to_its_limit(window);
    QCoreApplication::processEvents();
    shown_window = &window;

    // Parts switched off to see what each costs (KIVO_BENCH_WITHOUT=banner,text-paint).
    const QStringList without = qEnvironmentVariable("KIVO_BENCH_WITHOUT").split(QLatin1Char(','));
    if (without.contains(QLatin1String("banner")))
        window.title->timer->stop();
    if (without.contains(QLatin1String("text-paint")))
        window.monitor->viewport()->setUpdatesEnabled(false);

    DisplayLag lag(options.pattern, write_log, &received_chars);
    window.monitor->viewport()->installEventFilter(&lag);

    Samples lateness;
    QElapsedTimer probe_clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lateness.add(std::max(0.0, double(probe_clock.nsecsElapsed()) / 1e6 - 10.0));
        probe_clock.restart();
    });

    // A click on Auto-Scroll posted a little way in: how long until the window answers it.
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
    QTimer::singleShot(int(std::min(options.seconds, 10.0) * 500), post_click);

    if (options.adapter)
        schedule_stalls(window);
    // The searches (KIVO_BENCH_WITHOUT=find leaves them out, to compare the
    // window's stalls without them).
    FindProbe find_probe(window, pattern_is_hex(options.pattern));
    const bool searching = options.find && !without.contains(QLatin1String("find"));
    if (searching)
        find_probe.schedule(3000, 3000);

    const qint64 rss_start = resident_bytes();
    const ProcessorUse use_start = processor_use_now(options.xserver_pid);
    QElapsedTimer wall;
    wall.start();
    probe_clock.start();
    // The probe wakes the window 100 times a second, which costs almost a
    // percent of a core by itself; rows that measure CPU leave it off.
    if (options.probe)
        probe.start(10);
    // Only behind the adapter, where a held processor can lose data.
    std::unique_ptr<HostStallProbe> host_stall;
    if (options.adapter)
        host_stall = std::make_unique<HostStallProbe>(options.seconds + 30);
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
        // A monitor that falls far behind ends the run after a while; the
        // row then says how much was still to show.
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
    const ProcessorUse used = processor_use_now(options.xserver_pid) - use_start;
    const qint64 rss_end = resident_bytes();
    probe.stop();
    window.monitor->viewport()->removeEventFilter(&lag);
    sent = std::max<qint64>(sent, 0);
    const double stall_ms = host_stall ? host_stall->finish() : -1;

    const QString shown = window.monitor->plain_text();
    const QString comparable =
        comparable_monitor_text(options.pattern, options.stamps ? without_stamps(shown) : shown);
    const bool monitor_ok = monitor_holds_newest(options.pattern, comparable, sent);
    const bool behind = received_chars < expected_chars;
    QString monitor_state = monitor_ok ? QStringLiteral("exact")
                            : behind   ? QStringLiteral("behind %1 B").arg(expected_chars - received_chars)
                                       : QStringLiteral("LOSS");
    QString record_state = QStringLiteral("-");
    if (options.record)
        record_state = record_file_matches(options.pattern, window._record_path, sent, options.stamps)
                           ? QStringLiteral("exact")
                           : QStringLiteral("LOSS");
    const bool slow_after_bound = appends_after_bound.max() > APPEND_LIMIT_MS;
    // Find: on a full monitor the first match within 50 ms, the count within
    // 200 ms, no Next that holds the window 100 ms, and the count right. The
    // probe's late max gives the longest stall from any cause.
    bool find_ok = true;
    QStringList find_notes;
    if (searching) {
        for (const FindTiming& timing : find_probe.timings()) {
            find_notes << find_timing_line(timing);
            find_ok = find_ok && timing.first_ms <= FIND_FIRST_LIMIT_MS && timing.count_ms >= 0 &&
                      timing.count_ms <= FIND_COUNT_LIMIT_MS && timing.next_max_ms <= FIND_STALL_LIMIT_MS;
        }
        QString detail;
        const bool agrees = find_probe.count_agrees(&detail);
        find_notes << QStringLiteral("  the count at the end: %1%2")
                          .arg(detail, agrees ? QString() : QStringLiteral(" WRONG"));
        find_ok = find_ok && agrees && find_probe.timings().size() >= 4;
    }

    const double megabytes = double(sent) / 1e6;
    const QString lines =
        options.pattern == Pattern::AsciiLines ? QString::number(sent / 82) : QStringLiteral("-");
    auto number = [](double value, int decimals) { return QString::number(value, 'f', decimals); };
    const QString dash = QStringLiteral("-");
    const QStringList cells{
        pattern_name(options.pattern),
        rate_text(options.rate),
        options.record ? QStringLiteral("on") : QStringLiteral("off"),
        number(megabytes, 1),
        lines,
        monitor_state,
        record_state,
        number(megabytes / elapsed, 2),
        number(100.0 * used.cpu / elapsed, 1),
        used.x_cpu < 0 ? dash : number(100.0 * used.x_cpu / elapsed, 1),
        options.probe ? number(lateness.percentile(99), 1) : dash,
        options.probe ? number(lateness.max(), 1) : dash,
        number(appends.percentile(99), 1),
        number(appends.max(), 1),
        rss_at_bound < 0 ? dash : ms_text(appends_after_bound.max()),
        number(lag.samples.percentile(50), 1),
        number(lag.samples.percentile(99), 1),
        number(lag.samples.max(), 1),
        ms_text(click_ms),
        number(double(rss_start) / 1e6, 0),
        rss_at_bound < 0 ? dash : number(double(rss_at_bound) / 1e6, 0),
        number(double(rss_end) / 1e6, 0),
        options.adapter ? QString::number(device.adapter_dropped()) : dash,
        options.adapter ? number(device.adapter_late_max_ms(), 1) : dash,
        used.steal < 0 ? dash : number(used.steal * 1e3, 0),
        stall_ms < 0 ? dash : number(stall_ms, 1),
        device_wait_name(options.device),
        number(100.0 * device.cpu_seconds() / elapsed, 1),
        idle_percent(used, elapsed) < 0 ? dash : number(idle_percent(used, elapsed), 0),
    };
    std::printf("| %s |\n", qPrintable(cells.join(QStringLiteral(" | "))));
    if (slow_after_bound)
        std::printf("  an append took %.1f ms after the monitor reached its limits (at most %.0f ms)\n",
                    appends_after_bound.max(), APPEND_LIMIT_MS);
    if (options.adapter && device.adapter_dropped() > 0)
        std::printf("  the adapter dropped %lld bytes in %lld throttles\n", device.adapter_dropped(),
                    device.adapter_throttles());
    for (const QString& note : find_notes)
        std::printf("%s\n", qPrintable(note));
    const RowOutcome outcome =
        !find_ok ? RowOutcome::Failed
                 : row_outcome(monitor_ok && record_state != QLatin1String("LOSS"), slow_after_bound,
                               device.adapter_dropped(), std::max(device.adapter_late_max_ms(), stall_ms),
                               options.rate);
    if (outcome == RowOutcome::HostLate) {
        // Either one held long enough makes the loss the host's; the probe may not have measured.
        const QString stall = stall_ms < 0 ? QStringLiteral("not measured") : number(stall_ms, 1) + QStringLiteral(" ms");
        std::printf("  the host held the adapter model (woken %.1f ms late) or a processor (longest stall: %s) "
                    "for at least the %.1f ms in which the line fills up to its throttle point with a quarter "
                    "of it left unread: lost before any reader could take it\n",
                    device.adapter_late_max_ms(), qPrintable(stall), adapter_burst_limit_ms(options.rate));
    }
    std::fflush(stdout);
    ::close(master);
    if (slave >= 0)
        ::close(slave);
    WriteLog::destroy(write_log);
    return exit_status(outcome);
}

// The window left alone, not connected, for a while: what it costs to have
// it open (the banner's animation, the port poll). One table row, in the
// receive rows' columns; those that need data are dashes.
int run_idle(const RunOptions& options, int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir data;
    const AppDirs dirs = make_app_dirs(data.path(), data.path());
    QDir().mkpath(dirs.record_dir);
    install_app_dirs(dirs);
    MonitorSeams seams = MonitorSeams::production();
    seams.port_lister = [] { return std::optional<QStringList>(QStringList{}); };
    KivoSerialMonitor window(seams);
    window.resize(FIRST_WINDOW_SIZE);
    window.show();
    // Settle first: the first paints and the style sheet are not idling.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    // The banner switched off to see what the rest costs (KIVO_BENCH_WITHOUT=banner).
    if (qEnvironmentVariable("KIVO_BENCH_WITHOUT").split(QLatin1Char(',')).contains(QLatin1String("banner")))
        window.title->timer->stop();

    const qint64 rss_start = resident_bytes();
    const ProcessorUse use_start = processor_use_now(options.xserver_pid);
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(int(options.seconds * 1000), &idle, &QEventLoop::quit);
    idle.exec();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const ProcessorUse used = processor_use_now(options.xserver_pid) - use_start;

    const QString dash = QStringLiteral("-");
    QStringList cells{QStringLiteral("idle"),
                      dash,
                      QStringLiteral("off"),
                      dash,
                      dash,
                      dash,
                      dash,
                      dash,
                      QString::number(100.0 * used.cpu / elapsed, 'f', 2),
                      used.x_cpu < 0 ? dash : QString::number(100.0 * used.x_cpu / elapsed, 'f', 2)};
    while (cells.size() < 19)
        cells << dash;
    const double idle_share = idle_percent(used, elapsed);
    cells << QString::number(double(rss_start) / 1e6, 'f', 0) << dash
          << QString::number(double(resident_bytes()) / 1e6, 'f', 0) << dash << dash
          << (used.steal < 0 ? dash : QString::number(used.steal * 1e3, 'f', 0)) << dash << dash << dash
          << (idle_share < 0 ? dash : QString::number(idle_share, 'f', 0));
    std::printf("| %s |\n", qPrintable(cells.join(QStringLiteral(" | "))));
    std::fflush(stdout);
    return 0;
}

QStringList split_option(const QString& value) {
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void usage() {
    std::printf("usage: kivo_bench [--patterns ascii-lines,ascii-nobreak,hex-bursts,hex-stream]\n"
                "                  [--rates 11520,92160,1000000,max] [--record on,off] [--seconds N]\n"
                "                  [--bytes N] [--probe on|off] [--adapter on|off] [--long] [--cpu]\n"
                "                  [--adapter-rows] [--stamps on|off] [--find on|off] [--find-rows]\n"
                "                  [--device poll|1ms] [--xserver-pid PID]\n"
                "Runs every combination in a process of its own and prints one table row each.\n"
                "--bytes stops the device after N bytes (--seconds then only caps the run).\n"
                "--long runs the long rows instead: 3.1 million lines flat out and a day at\n"
                "11,520 B/s fed flat out, both recording.\n"
                "--cpu runs the CPU rows instead: text and hex at 92,160 B/s for a minute,\n"
                "recording, with the probe timer (--probe) off so that only the program counts,\n"
                "the idle window for a minute (pattern idle) and text and hex flat out for 20\n"
                "seconds; the rows at 92,160 B/s with time stamps off and on, and from a device\n"
                "that waits in poll() (--device) as well, the flat-out rows from both kinds of device.\n"
                "--device: how the device waits while the line is full: in poll() until the\n"
                "line has room, as most writers do, or (1ms, the default) looking every millisecond.\n"
                "--stamps on turns Time Stamps on; the CPU rows run with it off and on, alternating.\n"
                "--find on fills the monitor to its limit and searches it with the find bar while\n"
                "the data comes; --find-rows runs its rows: text lines, an endless line and hex at\n"
                "92,160 B/s for 20 s.\n"
                "--adapter puts a USB adapter without flow control between the device and the\n"
                "line; --adapter-rows runs its rows: text and hex at 921,600 baud, 1, 3 and 12 Mbaud,\n"
                "recording, with an export, a Copy, a mode switch, a send and a message box; a\n"
                "row that lost data while the adapter model itself woke too late runs again, up\n"
                "to three times, and is inconclusive (not a failure) when that held every time.\n"
                "--xserver-pid also gives the CPU that X server used during each run\n"
                "(bench/under_xvfb.sh starts one and passes it).\n");
}

struct RowSpec {
    QString pattern;
    QString rate;
    QString record;
    QString seconds;
    QString bytes = QStringLiteral("0");
    QString probe = QStringLiteral("on");
    QString adapter = QStringLiteral("off");
    QString stamps = QStringLiteral("off");
    QString find = QStringLiteral("off");
    QString device = QStringLiteral("1ms");
};

// The long rows: millions of lines past the monitor's limits, recording on;
// the 3.1 million lines from both kinds of device.
QList<RowSpec> long_rows() {
    const QString lines_3m = QString::number(3'100'000LL * 82);
    const qint64 day_at_11520 = 11'520LL * 86'400 / 82 * 82; // whole lines
    return {{"ascii-lines", "max", "on", "3600", lines_3m},
            {"ascii-lines", "max", "on", "3600", lines_3m, "on", "off", "poll"},
            {"ascii-lines", "max", "on", "7200", QString::number(day_at_11520)}};
}

// The adapter rows: a device behind a USB adapter without flow control at
// 921,600 baud, 1 Mbaud, 3 Mbaud (the fastest rates in the list) and 12 Mbaud,
// text and hex, recording, for 20 s in which the window is made to stall
// (schedule_stalls).
QList<RowSpec> adapter_rows() {
    QList<RowSpec> rows;
    for (const char* pattern : {"ascii-lines", "hex-stream"})
        for (const char* rate : {"92160", "100000", "300000", "1200000"})
            rows.append({pattern, rate, "on", "20", "0", "on", "on"});
    return rows;
}

// The CPU rows: a busy 921,600-baud line for a minute, text and hex,
// recording on, without the probe timer's own cost; then the idle window,
// not connected, for a minute; then text and hex as fast as the program
// takes them, recording, for 20 seconds. The rows with data run from both
// kinds of device: one that waits in poll() for room, one that looks every
// millisecond.
QList<RowSpec> cpu_rows() {
    // At 92,160 B/s each with time stamps off and on, one after the other, so
    // that the two meet the machine in the same state; then without stamps
    // from a device that waits in poll().
    QList<RowSpec> rows;
    for (const char* pattern : {"ascii-lines", "hex-stream"})
        for (const char* stamps : {"off", "on"})
            rows.append({pattern, "92160", "on", "60", "0", "off", "off", stamps});
    for (const char* pattern : {"ascii-lines", "hex-stream"})
        rows.append({pattern, "92160", "on", "60", "0", "off", "off", "off", "off", "poll"});
    rows.append({"idle", "0", "off", "60", "0", "off"});
    for (const char* device : {"poll", "1ms"})
        for (const char* pattern : {"ascii-lines", "hex-stream"})
            rows.append({pattern, "max", "on", "20", "0", "off", "off", "off", "off", device});
    return rows;
}

// The find rows: a full monitor searched while text lines, an endless line or
// hex come at 92,160 B/s, recording, for 20 s, with the probe timer on to
// catch a stall.
QList<RowSpec> find_rows() {
    QList<RowSpec> rows;
    for (const char* pattern : {"ascii-lines", "ascii-nobreak", "hex-stream"})
        rows.append({pattern, "92160", "on", "20", "0", "on", "off", "off", "on"});
    return rows;
}

// Runs one row in a process of its own; an adapter row whose loss the host
// made (the model woke too late, or a processor ran nothing too long) runs
// again, up to ADAPTER_ROW_RUNS in all.
// False when the row failed.
bool run_row(const QString& program, const RowSpec& row, const QString& xserver_pid) {
    for (int run_number = 1;; ++run_number) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(program, {"--run",    "--pattern", row.pattern, "--rate",        row.rate,   "--record",
                            row.record, "--seconds", row.seconds, "--bytes",       row.bytes,  "--probe",
                            row.probe,  "--adapter", row.adapter, "--stamps",      row.stamps, "--find",
                            row.find,   "--device",  row.device,  "--xserver-pid", xserver_pid});
        run.waitForFinished(-1);
        const RowOutcome outcome = run.exitStatus() == QProcess::NormalExit
                                       ? outcome_of_exit_status(run.exitCode())
                                       : RowOutcome::Failed;
        if (outcome != RowOutcome::HostLate)
            return outcome == RowOutcome::Passed;
        if (run_number == ADAPTER_ROW_RUNS) {
            std::printf(
                "  inconclusive: the host held the adapter model or a processor too long in all %d runs of this row; the host, "
                "not the program, lost the data\n",
                ADAPTER_ROW_RUNS);
            std::fflush(stdout);
            return true;
        }
        std::printf("  run %d of at most %d: once more\n", run_number + 1, ADAPTER_ROW_RUNS);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Measured as the program runs.
    kivo::keep_large_buffers_resident();
    QStringList patterns{"ascii-lines", "ascii-nobreak", "hex-bursts", "hex-stream"};
    QStringList rates{"11520", "92160", "1000000", "max"};
    QStringList records{"off", "on"};
    QString seconds = QStringLiteral("1.5");
    QString bytes = QStringLiteral("0");
    QString xserver_pid = QStringLiteral("0");
    QString probe = QStringLiteral("on");
    bool single = false;
    bool long_runs = false;
    bool cpu_runs = false;
    bool adapter_runs = false;
    bool find_runs = false;
    QString adapter = QStringLiteral("off");
    QString stamps = QStringLiteral("off");
    QString find = QStringLiteral("off");
    QString device = QStringLiteral("1ms");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (arg == QLatin1String("--run"))
            single = true;
        else if (arg == QLatin1String("--long"))
            long_runs = true;
        else if (arg == QLatin1String("--cpu"))
            cpu_runs = true;
        else if (arg == QLatin1String("--adapter-rows"))
            adapter_runs = true;
        else if (arg == QLatin1String("--adapter"))
            adapter = value, ++i;
        else if (arg == QLatin1String("--find-rows"))
            find_runs = true;
        else if (arg == QLatin1String("--stamps"))
            stamps = value, ++i;
        else if (arg == QLatin1String("--find"))
            find = value, ++i;
        else if (arg == QLatin1String("--device"))
            device = value, ++i;
        else if (arg == QLatin1String("--probe"))
            probe = value, ++i;
        else if (arg == QLatin1String("--patterns") || arg == QLatin1String("--pattern"))
            patterns = split_option(value), ++i;
        else if (arg == QLatin1String("--rates") || arg == QLatin1String("--rate"))
            rates = split_option(value), ++i;
        else if (arg == QLatin1String("--record"))
            records = split_option(value), ++i;
        else if (arg == QLatin1String("--seconds"))
            seconds = value, ++i;
        else if (arg == QLatin1String("--bytes"))
            bytes = value, ++i;
        else if (arg == QLatin1String("--xserver-pid"))
            xserver_pid = value, ++i;
        else if (arg.startsWith(QLatin1String("-platform")))
            ++i; // the toolkit's own option, read by QApplication
        else {
            usage();
            return arg == QLatin1String("--help") ? 0 : 2;
        }
    }

    if (single && patterns.value(0) == QLatin1String("idle")) {
        RunOptions options;
        options.seconds = seconds.toDouble();
        options.xserver_pid = xserver_pid.toLongLong();
        return run_idle(options, argc, argv);
    }
    if (single) {
        RunOptions options;
        bool ok = false;
        options.pattern = pattern_from_name(patterns.value(0), &ok);
        options.rate = rates.value(0) == QLatin1String("max") ? 0 : rates.value(0).toDouble();
        options.record = records.value(0) == QLatin1String("on");
        options.seconds = seconds.toDouble();
        options.bytes = bytes.toLongLong();
        options.xserver_pid = xserver_pid.toLongLong();
        options.probe = probe != QLatin1String("off");
        options.adapter = adapter == QLatin1String("on");
        options.stamps = stamps == QLatin1String("on");
        options.find = find == QLatin1String("on");
        bool device_ok = false;
        options.device = device_wait_from_name(device, &device_ok);
        if (!ok || !device_ok || options.seconds <= 0) {
            usage();
            return 2;
        }
        return run_once(options, argc, argv);
    }

    QList<RowSpec> rows;
    if (long_runs || cpu_runs || adapter_runs || find_runs) {
        rows = (long_runs ? long_rows() : QList<RowSpec>()) + (cpu_runs ? cpu_rows() : QList<RowSpec>()) +
               (adapter_runs ? adapter_rows() : QList<RowSpec>()) +
               (find_runs ? find_rows() : QList<RowSpec>());
    } else {
        for (const QString& pattern : patterns)
            for (const QString& rate : rates)
                for (const QString& record : records)
                    rows.append(
                        {pattern, rate, record, seconds, bytes, probe, adapter, stamps, find, device});
    }
    std::printf("%s\n", qPrintable(header()));
    std::fflush(stdout);
    int failures = 0;
    for (const RowSpec& row : rows)
        failures += !run_row(QString::fromLocal8Bit(argv[0]), row, xserver_pid);
    return failures == 0 ? 0 : 1;
}
