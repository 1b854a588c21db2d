#pragma once

#include <QtGlobal>

namespace kivo {

// While paused the port holds this much for the monitor, so a long pause
// loses nothing from a device that does not wait (a real UART overruns).
inline constexpr qint64 PAUSED_RECEIVE_BUFFER_BYTES = 64 * 1024 * 1024;
// While reading it holds only a few of the monitor's read slices ahead: in a
// flood faster than the monitor can show, the newest line on screen then
// stays recent, and the device's own flow control takes the rest. Measured
// flat out with text lines: 4 slices, 3.5 MB/s shown and the newest line at
// most 0.2 s old; 16 slices, 4.9 MB/s and 0.35 s; 64 MiB, 4.6 MB/s and 0.9 s.
inline constexpr int RECEIVE_BUFFER_SLICES = 16;

// How much received data the port may hold for the monitor.
qint64 receive_buffer_bytes(bool paused, qint64 read_slice_bytes);

} // namespace kivo
