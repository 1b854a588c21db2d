/*
 * Holds received bytes as a list of chunks and hands them out oldest first in slices of whatever
 * size the reader asks, with one mutex over all state. The filling side calls wait_for_room before
 * push, since push itself checks no limit; take, clear and set_limit wake that wait, and stop ends
 * it.
 */
#include "serial/receive_queue.h"

#include <algorithm>

namespace kivo {

ReceiveQueue::ReceiveQueue(qint64 limit) : _limit(std::max<qint64>(limit, 1)) {}

void ReceiveQueue::set_limit(qint64 bytes) {
    {
        const std::lock_guard lock(_mutex);
        const qint64 limit = std::max<qint64>(bytes, 1);
        // Lowering the limit marks all bytes now queued as carried over; take counts them down
        // first, being the oldest. With 60 queued, a cut from 100 to 10 sets 60, and taking 25
        // leaves 35. An unchanged limit keeps the count.
        if (limit < _limit)
            _carried = _size;
        else if (limit > _limit)
            _carried = 0;
        _limit = limit;
    }
    _room.notify_all();
}

qint64 ReceiveQueue::size() const {
    const std::lock_guard lock(_mutex);
    return _size;
}

QByteArray ReceiveQueue::take(qint64 max_bytes) {
    QByteArray out;
    {
        const std::lock_guard lock(_mutex);
        const qint64 count = std::clamp<qint64>(max_bytes, 0, _size);
        if (count == 0)
            return out;
        out.reserve(count);
        while (out.size() < count) {
            const QByteArray& front = _chunks.front();
            // The front chunk may be partly used, so _front_taken is where its unread bytes begin.
            const qsizetype part = std::min<qsizetype>(front.size() - _front_taken, count - out.size());
            out.append(front.constData() + _front_taken, part);
            _front_taken += part;
            if (_front_taken == front.size()) {
                _chunks.pop_front();
                _front_taken = 0;
            }
        }
        _size -= count;
        _carried = std::max<qint64>(0, _carried - count);
    }
    _room.notify_all();
    return out;
}

void ReceiveQueue::clear() {
    {
        const std::lock_guard lock(_mutex);
        _chunks.clear();
        _front_taken = 0;
        _size = 0;
        _carried = 0;
    }
    _room.notify_all();
}

std::optional<QString> ReceiveQueue::end_reason() const {
    const std::lock_guard lock(_mutex);
    return _end_reason;
}

qint64 ReceiveQueue::wait_for_room() {
    std::unique_lock lock(_mutex);
    _room.wait(lock, [this] { return _stopped || room_locked() > 0; });
    // Stopping wins over room, so 0 tells the caller to quit.
    return _stopped ? 0 : room_locked();
}

void ReceiveQueue::push(const char* data, qint64 size) {
    if (size <= 0)
        return;
    const std::lock_guard lock(_mutex);
    _chunks.emplace_back(data, qsizetype(size));
    _size += size;
}

void ReceiveQueue::finish(const QString& reason) {
    const std::lock_guard lock(_mutex);
    // The first reason stands until restart, which leaves queued bytes in place.
    if (!_end_reason)
        _end_reason = reason;
}

void ReceiveQueue::stop() {
    {
        const std::lock_guard lock(_mutex);
        _stopped = true;
    }
    _room.notify_all();
}

void ReceiveQueue::restart() {
    const std::lock_guard lock(_mutex);
    _stopped = false;
    _end_reason.reset();
}

} // namespace kivo
