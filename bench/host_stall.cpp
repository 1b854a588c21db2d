/*
 * Runs wake_latency as a child process beside a row and reads the worst lateness from its output.
 * The constructor starts it without waiting, finish() ends it and parses what it printed, and the
 * destructor kills one still running.
 */
#include "bench/host_stall.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace kivo::bench {

HostStallProbe::HostStallProbe(double seconds) {
    _process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/wake_latency"),
                   {QString::number(seconds, 'f', 1), QStringLiteral("--per-cpu")});
}

HostStallProbe::~HostStallProbe() {
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

double HostStallProbe::finish() {
    if (!_process.waitForStarted(2000))
        return -1;
    _process.terminate();
    if (!_process.waitForFinished(5000))
        return -1;
    // The line "worst 12.5 ms" gives 12.5; MultilineOption lets it stand among other lines.
    static const QRegularExpression worst(QStringLiteral("^worst ([0-9.]+) ms$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = worst.match(QString::fromLocal8Bit(_process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace kivo::bench
