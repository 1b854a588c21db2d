/*
 * Builds HEX mode's lines from chunks of received bytes. hold_hex_chunk first ends a line that has
 * gone idle, then fills the held line and cuts it at the byte limit, while the two take functions
 * empty it between chunks. The caller owns the held text and the last time, so calls for one
 * stream must pass the same pair.
 */
#include "serial/hex_grouping.h"

#include "serial/hex_text.h"

#include <algorithm>

namespace kivo {

qsizetype held_line_bytes(const QString& held) {
    // "AA BB CC": three characters per byte, less the missing final space.
    return held.isEmpty() ? 0 : (held.size() + 1) / 3;
}

QString take_idle_held_line(QString& held, double last_time, double now, double idle_gap) {
    if (now - last_time <= idle_gap)
        return {};
    return take_held_line(held);
}

QString take_held_line(QString& held) {
    if (held.isEmpty())
        return {};
    // A moved-from string has no promised content, so the clear below is what leaves the held line
    // empty.
    QString line = std::move(held);
    held.clear();
    line.append(u'\n');
    return line;
}

QString hold_hex_chunk(QString& held, double& last_time, QByteArrayView chunk, double now, double idle_gap) {
    QString finished = take_idle_held_line(held, last_time, now, idle_gap);
    qsizetype held_bytes = held_line_bytes(held);
    while (!chunk.isEmpty()) {
        // held_bytes is below the limit at this point, so take is at least 1 and the loop ends.
        // With 1000 bytes held and a chunk of 100, 24 complete the line and 76 start the next.
        const qsizetype take = std::min(HELD_LINE_MAX_BYTES - held_bytes, chunk.size());
        if (held_bytes > 0)
            held.append(u' ');
        else
            held.reserve(std::min(HELD_LINE_MAX_BYTES, chunk.size()) * 3);
        append_hex(held, chunk.first(take));
        chunk = chunk.sliced(take);
        held_bytes += take;
        if (held_bytes == HELD_LINE_MAX_BYTES) {
            finished.append(held);
            finished.append(u'\n');
            held.clear();
            held_bytes = 0;
        }
    }
    last_time = now;
    return finished;
}

} // namespace kivo
