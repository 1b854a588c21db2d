#pragma once

#include "bench/write_log.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace kivo::bench {

enum class Pattern { AsciiLines, AsciiNoBreaks, HexBursts, HexContinuous };

// How the device waits while the line is full. Most writers (cat, socat, a
// program on a USB gadget) sleep in poll() or select() until the line has
// room; such a writer hears of room only when the reader has taken the line
// down to its last 128 bytes, so it sees how promptly the reader drains the
// line. Looking every millisecond finds room sooner and hides that.
enum class DeviceWait { Poll, EveryMillisecond };

DeviceWait device_wait_from_name(const QString& name, bool* ok);
QString device_wait_name(DeviceWait wait);

Pattern pattern_from_name(const QString& name, bool* ok);
QString pattern_name(Pattern pattern);
bool pattern_is_hex(Pattern pattern);

// The bytes a pattern sends, as one endless repeating stream: byte i of the stream.
QByteArray pattern_bytes(Pattern pattern, qint64 offset, qint64 count);

// A device on the master side of a raw pseudo-terminal, in a child process so
// that its work does not count against the monitor's CPU time. It waits for
// start(), writes the pattern at the rate (0: as fast as the port takes it)
// for the duration or until it has written max_bytes (when above 0), notes
// in log when it wrote each part, reports how many bytes it wrote, and exits.
//
// With adapter_slave_fd set (the test's own descriptor of the line), the
// device sits behind a USB adapter without flow control: the adapter model
// looks at what waits in the line every millisecond and drops what its FIFO
// cannot hold while the system throttles it.
class DeviceWriter {
public:
    DeviceWriter(int master_fd, Pattern pattern, double bytes_per_second, double seconds, qint64 max_bytes,
                 WriteLog* log, int adapter_slave_fd = -1, DeviceWait wait = DeviceWait::EveryMillisecond);
    ~DeviceWriter();

    void start();
    // Waits for the child to finish and gives the number of bytes it wrote.
    qint64 wait_for_bytes_written();
    // Whether the child has finished writing (without waiting).
    bool finished();
    // What the adapter dropped, after wait_for_bytes_written(); 0 without one.
    qint64 adapter_dropped() const { return _report.dropped; }
    qint64 adapter_throttles() const { return _report.throttles; }
    double adapter_late_max_ms() const { return _report.late_max_ms; }
    // The processor time the device's own process used, after wait_for_bytes_written().
    double cpu_seconds() const { return _report.cpu_seconds; }

private:
    pid_t _child = -1;
    int _go_fd = -1;
    int _report_fd = -1;
    struct Report {
        qint64 written = 0;
        qint64 dropped = 0;
        qint64 throttles = 0;
        double late_max_ms = 0;
        double cpu_seconds = 0;
    };
    qint64 _written = -1;
    Report _report;
};

} // namespace kivo::bench
