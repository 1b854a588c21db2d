#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace kivo::test {

// A USB serial adapter without flow control, as the system's receive buffer
// sees it. Linux keeps at most 4,096 received bytes for a reader; once fewer
// than 128 of them are free it throttles the driver, and it unthrottles once
// the reader has taken the buffer down to 128. The common adapter drivers
// answer a throttle by no longer fetching from the chip, whose own receive
// FIFO (256 bytes on an FT232R) then overflows: what arrives past it is lost.
// A pseudo-terminal never loses data (a slow reader just blocks the writer),
// so tests and the benchmark put this model between the device and the line.
class AdapterModel {
public:
    static constexpr qint64 LINE_BUFFER_BYTES = 4096;
    static constexpr qint64 THROTTLE_ROOM_BYTES = 128;
    static constexpr qint64 UNTHROTTLE_AT_BYTES = 128;
    static constexpr qint64 FIFO_BYTES = 256;

    // What one step decides for the bytes the chip holds.
    struct Step {
        qint64 deliver = 0; // handed to the system now, oldest first
        qint64 dropped = 0; // lost off the end of the FIFO, newest first
    };

    // One look at the line: `queued` bytes wait in the system's buffer, and
    // `arrived` more have come off the wire since the last look.
    Step step(qint64 queued, qint64 arrived);
    // What the system did not take of a delivery goes back to the chip.
    void undelivered(qint64 bytes) { _held += bytes; }

    bool throttled() const { return _throttled; }
    qint64 held() const { return _held; }
    qint64 throttles() const { return _throttles; }
    qint64 dropped() const { return _dropped; }

private:
    bool _throttled = false;
    qint64 _held = 0;
    qint64 _throttles = 0;
    qint64 _dropped = 0;
};

// What a feed through the model did.
struct AdapterFeedResult {
    qint64 sent = 0;      // bytes the device put on the wire
    qint64 delivered = 0; // bytes that reached the line
    qint64 dropped = 0;
    qint64 throttles = 0;
    // How late the emulation's own thread woke at worst. Woken late, it hands
    // over everything that came meanwhile at once, as no hardware would.
    double late_max_ms = 0;
};

// The device side of an adapter on a pseudo-terminal: sends `bytes_at(offset,
// count)` at `bytes_per_second` through the model, looking at the line every
// millisecond (FIONREAD on `slave_fd`, the tty the program opened) and writing
// what the model delivers to `master_fd`. Stops after `seconds`, after
// `max_bytes` (when above 0), or when `stop` becomes true, and then delivers
// what the chip still holds. `on_write(offset_end)` is told after each write.
AdapterFeedResult feed_through_adapter(int master_fd, int slave_fd,
                                       const std::function<QByteArray(qint64, qint64)>& bytes_at,
                                       double bytes_per_second, double seconds, qint64 max_bytes,
                                       const std::atomic<bool>* stop = nullptr,
                                       const std::function<void(qint64)>& on_write = {});

} // namespace kivo::test
