/*
 * Carries received bytes from a reader thread to the window as a queue of chunks under one mutex.
 * push() appends a chunk; take() moves or shares chunks out under the lock, copies their bytes
 * outside it, then parks them in _taken until release_taken() frees them. Taking bytes, clearing
 * and setting the limit wake wait_for_room(), which stop() also releases until restart().
 */
#include "serial/reader/receive_queue.h"

#include <algorithm>
#include <vector>

namespace kivo {

ReceiveQueue::ReceiveQueue(qint64 limit) : _limit(std::max<qint64>(limit, 1)) {}

void ReceiveQueue::set_limit(qint64 bytes) {
    {
        const std::lock_guard lock(_mutex);
        const qint64 limit = std::max<qint64>(bytes, 1);
        // Credits the held bytes on top of a lowered limit: going from 100 to 10 with 80 held
        // leaves room for 10 + 80 - 80 = 10, not -70.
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

QByteArray ReceiveQueue::take(qint64 max_bytes, QList<ReadTime>* times) {
    // A span of one chunk; the chunk itself is moved out, or shared when only
    // its front is taken.
    struct Piece {
        QByteArray chunk;
        qsizetype from;
        qsizetype length;
        qint64 read_at;
    };
    std::vector<Piece> pieces;
    qint64 count = 0;
    {
        const std::lock_guard lock(_mutex);
        count = std::clamp<qint64>(max_bytes, 0, _size);
        if (count == 0)
            return {};
        for (qint64 left = count; left > 0;) {
            QByteArray& front = _chunks.front();
            const qsizetype available = front.size() - _front_taken;
            if (available <= left) {
                pieces.push_back({std::move(front), _front_taken, available, _chunk_times.front()});
                _chunks.pop_front();
                _chunk_times.pop_front();
                _front_taken = 0;
                left -= available;
            } else {
                // With 10 bytes in front, 4 of them taken and 3 still wanted, bytes 4 to 6 go out
                // and _front_taken becomes 7.
                pieces.push_back({front, _front_taken, qsizetype(left), _chunk_times.front()});
                _front_taken += qsizetype(left);
                left = 0;
            }
        }
        _size -= count;
        // The credit shrinks along with _size, so taking makes no new room until the credit is
        // used up.
        _carried = std::max<qint64>(0, _carried - count);
    }
    _room.notify_all();
    QByteArray out;
    out.reserve(count);
    for (const Piece& piece : pieces) {
        // The offset is where this piece will start in out, so it is noted before the append.
        if (times)
            times->append({out.size(), piece.read_at});
        out.append(piece.chunk.constData() + piece.from, piece.length);
    }
    // Moving the references into _taken means that destroying pieces frees no chunk memory on this
    // thread.
    const std::lock_guard lock(_mutex);
    for (Piece& piece : pieces)
        _taken.push_back(std::move(piece.chunk));
    return out;
}

void ReceiveQueue::clear() {
    {
        const std::lock_guard lock(_mutex);
        while (!_chunks.empty()) {
            _taken.push_back(std::move(_chunks.front()));
            _chunks.pop_front();
        }
        _chunk_times.clear();
        _front_taken = 0;
        _size = 0;
        _carried = 0;
    }
    _room.notify_all();
}

void ReceiveQueue::release_taken() {
    std::deque<QByteArray> taken;
    {
        const std::lock_guard lock(_mutex);
        taken.swap(_taken);
    }
} // freed here, outside the lock

std::optional<QString> ReceiveQueue::end_reason() const {
    const std::lock_guard lock(_mutex);
    return _end_reason;
}

qint64 ReceiveQueue::wait_for_room() {
    std::unique_lock lock(_mutex);
    // push() does not check the limit, so room can fall below zero and the test is for more than
    // zero.
    _room.wait(lock, [this] { return _stopped || room_locked() > 0; });
    return _stopped ? 0 : room_locked();
}

void ReceiveQueue::push(const char* data, qint64 size, qint64 read_at_us) {
    if (size <= 0)
        return;
    QByteArray chunk(data, qsizetype(size)); // allocated before the lock is taken
    const std::lock_guard lock(_mutex);
    _chunks.push_back(std::move(chunk));
    _chunk_times.push_back(read_at_us);
    _size += size;
}

void ReceiveQueue::finish(const QString& reason) {
    const std::lock_guard lock(_mutex);
    // The first reason stands until restart().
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
