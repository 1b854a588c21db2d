#pragma once

#include "serial/reader/receive_queue.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace kivo {

// Why the line behind fd is gone (the device went away), or nothing while it
// lives. The driver refuses even a write of nothing to a line that is gone,
// or polls it as hung up.
std::optional<QString> line_hang_up_reason(int fd);

// Reads an open serial line on a thread of its own into a ReceiveQueue, so
// that the system's small receive buffer is drained whatever the window is
// doing. Sleeps while the line is quiet, leaves a busy line alone for a
// bounded pause after each read (read_pause.h), and stops reading while the
// queue is full, so that a line with flow control is held back. When the
// device goes away it finishes the queue with the reason and ends.
// Unix only: it owns a read descriptor of the line.
class PortReader {
public:
    // Takes ownership of read_fd (non-blocking, opened for reading and writing).
    PortReader(int read_fd, std::shared_ptr<ReceiveQueue> queue, qint64 baud);
    ~PortReader();
    PortReader(const PortReader&) = delete;
    PortReader& operator=(const PortReader&) = delete;

    // The rate and frame the line now runs at, for the pause between reads.
    void set_baud(qint64 baud) { _baud.store(baud); }
    void set_frame_bits(int bits) { _frame_bits.store(bits); }

private:
    void run();
    // Sleeps for up to timeout_us, or until stopped; false once stopped.
    bool pause(qint64 timeout_us);
    // Why the line is gone, after a read that gave nothing (read_errno 0 for
    // end of file); nothing while it lives.
    std::optional<QString> hang_up_reason(int read_errno) const;

    int _fd;
    // Written to wake the thread for stopping.
    int _wake_read = -1;
    int _wake_write = -1;
    std::shared_ptr<ReceiveQueue> _queue;
    std::atomic<qint64> _baud;
    std::atomic<int> _frame_bits{10};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

} // namespace kivo
