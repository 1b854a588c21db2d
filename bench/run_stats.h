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
