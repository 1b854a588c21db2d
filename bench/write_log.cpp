/*
 * Appends pairs of stream end offset and monotonic time to a fixed array in anonymous shared
 * memory, and finds the time of a byte by binary search. One process appends while another reads
 * without a lock, so _count alone publishes entries. End offsets must be added in ascending order
 * for the search to hold.
 */
#include "bench/write_log.h"

#include <QtGlobal>

#include <ctime>
#include <new>
#include <sys/mman.h>

namespace kivo::bench {

WriteLog* WriteLog::create() {
    // The mapping spans about 128 MiB, but pages take memory only once touched.
    void* memory = ::mmap(nullptr, sizeof(WriteLog), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        qFatal("mmap of the write log failed");
    auto* log = static_cast<WriteLog*>(memory);
    new (&log->_count) std::atomic<qint64>(0);
    return log;
}

void WriteLog::destroy(WriteLog* log) {
    if (log)
        ::munmap(log, sizeof(WriteLog));
}

void WriteLog::add(qint64 end_offset, qint64 monotonic_ns) {
    const qint64 count = _count.load(std::memory_order_relaxed);
    if (count >= qint64(CAPACITY))
        return;
    _entries[count] = {end_offset, monotonic_ns};
    // Stored after the entry is filled: a reader whose acquire load sees this count also sees the
    // entry.
    _count.store(count + 1, std::memory_order_release);
}

qint64 WriteLog::written_at(qint64 offset) const {
    const qint64 count = _count.load(std::memory_order_acquire);
    // With ends 10 and 25, offset 10 lands on entry 1, as an end is exclusive; offset 25 leaves
    // low at count and gives -1.
    qint64 low = 0;
    qint64 high = count;
    // The first stretch whose end lies past offset holds that byte.
    while (low < high) {
        const qint64 middle = (low + high) / 2;
        if (_entries[middle].end_offset > offset)
            high = middle;
        else
            low = middle + 1;
    }
    return low < count ? _entries[low].ns : -1;
}

qint64 WriteLog::now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace kivo::bench
