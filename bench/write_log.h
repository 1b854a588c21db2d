#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>

namespace kivo::bench {

// When the device finished writing each stretch of its stream, shared
// between the device process (which appends) and the monitor's (which
// reads): the display lag of a byte is the time from its write to its paint.
class WriteLog {
public:
    // Shared memory both processes see once the device has been forked.
    static WriteLog* create();
    static void destroy(WriteLog* log);

    // The device wrote the stream up to end_offset by now (monotonic ns).
    void add(qint64 end_offset, qint64 monotonic_ns);
    // When the byte at offset had been written, or -1 if not yet or not logged.
    qint64 written_at(qint64 offset) const;

    static qint64 now_ns();

private:
    struct Entry {
        qint64 end_offset;
        qint64 ns;
    };
    static constexpr size_t CAPACITY = 8 * 1024 * 1024;
    std::atomic<qint64> _count;
    Entry _entries[CAPACITY];
};

} // namespace kivo::bench
