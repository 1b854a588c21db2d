#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "serial/read_time.h"
#include "serial/reader/pi_mutex.h"

#include <condition_variable>
#include <deque>
#include <optional>

namespace kivo {

// The hand-off between a port's reader thread and the window: received bytes
// in arrival order, bounded, safe to use from both threads. The reader pushes
// and waits for room; the window takes. The window holds the lock only to
// hand chunks over, never for a copy or a free, and the lock lends its holder
// the reader's priority. The chunks' memory is allocated and freed on the
// reader's thread alone, so the two threads never meet in the allocator's
// locks either.
class ReceiveQueue {
public:
    explicit ReceiveQueue(qint64 limit);

    // ---- the window's side ----
    // How much the queue may hold; a larger limit lets a waiting reader go on.
    // A lower limit does not count what the queue already holds (the backlog
    // of a pause): the reader keeps the new limit's room while the window
    // works through that backlog, so a line that loses data when it is not
    // read is still read.
    void set_limit(qint64 bytes);
    qint64 size() const;
    // Takes up to max_bytes of the oldest bytes; with times, also when each
    // part of them was read (see ReadTime).
    QByteArray take(qint64 max_bytes, QList<ReadTime>* times = nullptr);
    void clear();
    // Why the reader ended (the device went away), once it has; nothing while it runs.
    std::optional<QString> end_reason() const;

    // ---- the reader's side ----
    // Waits until the queue has room, or until stop(); the room, or 0 once stopped.
    qint64 wait_for_room();
    // Bytes read at read_at_us (microseconds since the epoch).
    void push(const char* data, qint64 size, qint64 read_at_us = 0);
    // Frees what the window has taken (or cleared) since the last call: on
    // the reader's thread while it runs, on any thread once it has ended.
    void release_taken();
    // The reader has ended for this reason; what it pushed before stays to be taken.
    void finish(const QString& reason);

    // Ends every wait for room, now and later.
    void stop();
    // Takes back stop() and finish(): for the next opening of the port.
    void restart();

private:
    qint64 room_locked() const { return _limit + _carried - _size; }

    mutable PiMutex _mutex;
    std::condition_variable_any _room;
    std::deque<QByteArray> _chunks;
    // When each chunk was read, in step with _chunks.
    std::deque<qint64> _chunk_times;
    // Chunks the window has copied out, for the reader to free.
    std::deque<QByteArray> _taken;
    // Bytes of the front chunk already taken.
    qsizetype _front_taken = 0;
    qint64 _size = 0;
    qint64 _limit;
    // What was held when the limit last went down, less what has been taken since.
    qint64 _carried = 0;
    bool _stopped = false;
    std::optional<QString> _end_reason;
};

} // namespace kivo
