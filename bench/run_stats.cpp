#include "bench/run_stats.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace kivo::bench {

qint64 resident_bytes() {
    long pages_total = 0;
    long pages_resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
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

double Samples::percentile(double p) const {
    if (_samples.empty())
        return 0;
    std::vector<double> sorted = _samples;
    std::sort(sorted.begin(), sorted.end());
    const size_t index = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[index];
}

double Samples::max() const {
    return _samples.empty() ? 0 : *std::max_element(_samples.begin(), _samples.end());
}

} // namespace kivo::bench
