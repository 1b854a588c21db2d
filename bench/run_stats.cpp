/*
 * Reads processor and memory counters from the system and summarises measured samples. The
 * processor counters are running totals, so one reading says little: take processor_use_now before
 * and after a run, subtract the two, and give the difference with the elapsed seconds to
 * idle_percent. An optional counter that could not be read is -1, and stays -1 through the
 * subtraction.
 */
#include "bench/run_stats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace kivo::bench {

qint64 resident_bytes() {
    long pages_total = 0;
    long pages_resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    // Both fields must parse for the second, the resident pages, to count; otherwise the result is
    // 0, as when the file does not open.
    if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2)
        pages_resident = 0;
    std::fclose(statm);
    return qint64(pages_resident) * sysconf(_SC_PAGESIZE);
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

namespace {

// The machine's processor time in seconds, from the first line of /proc/stat
// (cpu  user nice system idle iowait irq softirq steal ...); false where it cannot be read.
bool machine_times(unsigned long long (&fields)[8]) {
    FILE* stat = std::fopen("/proc/stat", "r");
    if (!stat)
        return false;
    const int read = std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &fields[0], &fields[1],
                                 &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7]);
    std::fclose(stat);
    // Steal is the eighth field: accepting a shorter line would report it as 0 instead of unknown.
    return read == 8;
}

} // namespace

double host_steal_seconds() {
    unsigned long long fields[8] = {};
    // The fields count clock ticks: at 100 ticks a second, 250 is 2.5 s.
    return machine_times(fields) ? double(fields[7]) / double(sysconf(_SC_CLK_TCK)) : -1;
}

double machine_idle_seconds() {
    unsigned long long fields[8] = {};
    return machine_times(fields) ? double(fields[3] + fields[4]) / double(sysconf(_SC_CLK_TCK)) : -1;
}

double idle_percent(const ProcessorUse& used, double seconds) {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (used.idle < 0 || seconds <= 0 || processors <= 0)
        return -1;
    // On 4 processors over 10 s, 20 idle seconds are 50 per cent.
    return 100.0 * used.idle / seconds / double(processors);
}

ProcessorUse processor_use_now(qint64 xserver_pid) {
    return {cpu_seconds(), xserver_pid > 0 ? process_cpu_seconds(xserver_pid) : -1, host_steal_seconds(),
            machine_idle_seconds()};
}

ProcessorUse operator-(const ProcessorUse& end, const ProcessorUse& start) {
    // Subtracting unchecked would turn two failed readings into 0, which looks like nothing spent.
    auto spent = [](double to, double from) { return from >= 0 && to >= 0 ? to - from : -1; };
    return {end.cpu - start.cpu, spent(end.x_cpu, start.x_cpu), spent(end.steal, start.steal),
            spent(end.idle, start.idle)};
}

double process_cpu_seconds(qint64 pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    FILE* stat = std::fopen(path, "r");
    if (!stat)
        return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The name in parentheses may hold spaces; the fields after it do not.
    const char* after_name = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0;
    unsigned long system = 0;
    // The 2 skips the parenthesis and the space after it. Skipped fields do not count towards the
    // result, so 2 means both times were read.
    if (!after_name || std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                   &user, &system) != 2)
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double Samples::percentile(double p) const {
    if (_samples.empty())
        return 0;
    std::vector<double> sorted = _samples;
    std::sort(sorted.begin(), sorted.end());
    // For 200 samples, 95 picks index 190; 100 would give index 200, one past the end, and is held
    // to 199, the largest.
    const size_t index = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[index];
}

double Samples::max() const {
    return _samples.empty() ? 0 : *std::max_element(_samples.begin(), _samples.end());
}

} // namespace kivo::bench
