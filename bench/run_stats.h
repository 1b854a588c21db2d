#pragma once

#include <QtGlobal>

#include <vector>

namespace kivo::bench {

// Resident set size of this process in bytes.
qint64 resident_bytes();
// User plus system CPU seconds of this process so far.
double cpu_seconds();
// User plus system CPU seconds of another process so far (an X server), or
// -1 when it cannot be read.
double process_cpu_seconds(qint64 pid);

// Seconds the host of a virtual machine kept its processors from running
// anything (summed over them), or -1 where the system does not say.
double host_steal_seconds();

// Seconds the machine's processors spent idle (summed over them), or -1
// where the system does not say.
double machine_idle_seconds();

// Processor time in seconds: this process's, an X server's, the host's steal
// and the machine's idle time (-1 for the last three where they cannot be read).
struct ProcessorUse {
    double cpu = 0;
    double x_cpu = -1;
    double steal = -1;
    double idle = -1;
};
// How much of the machine's processors were idle over `seconds`, in per cent
// of all of them; -1 when unknown.
double idle_percent(const ProcessorUse& used, double seconds);
// The counters now; an xserver_pid of 0 or less reads no X server.
ProcessorUse processor_use_now(qint64 xserver_pid);
// What was spent between two readings.
ProcessorUse operator-(const ProcessorUse& end, const ProcessorUse& start);

// Measured values (late timer firings, append times, display lags), in milliseconds.
class Samples {
public:
    void add(double ms) { _samples.push_back(ms); }
    double percentile(double p) const;
    double max() const;
    size_t count() const { return _samples.size(); }

private:
    std::vector<double> _samples;
};

} // namespace kivo::bench
