/*
 * Picks the receive limit: fixed while paused, otherwise proportional to the read slice.
 */
#include "serial/receive_buffer.h"

namespace kivo {

qint64 receive_buffer_bytes(bool paused, qint64 read_slice_bytes) {
    return paused ? PAUSED_RECEIVE_BUFFER_BYTES : RECEIVE_BUFFER_SLICES * read_slice_bytes;
}

} // namespace kivo
