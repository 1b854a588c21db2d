#pragma once

#include <QProcess>

namespace kivo::bench {

// The longest time any processor of this machine went without running a
// real-time thread during a row: wake_latency --per-cpu, beside the row in a
// process of its own (its wake-ups are not the program's CPU). A virtual
// machine whose host holds a processor shows it here, though the guest's own
// steal count says nothing; a processor held that long ran no port reader
// either.
class HostStallProbe {
public:
    // Starts measuring for at most `seconds`.
    explicit HostStallProbe(double seconds);
    ~HostStallProbe();
    // Stops, and gives the worst lateness in ms, or -1 where it could not measure.
    double finish();

private:
    QProcess _process;
};

} // namespace kivo::bench
