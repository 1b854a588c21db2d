#pragma once

#include <QtGlobal>

namespace kivo {

// While paused the port holds this much for the monitor, so a long pause
// loses nothing from a device that does not wait (a real UART overruns).
inline constexpr qint64 PAUSED_RECEIVE_BUFFER_BYTES = 64 * 1024 * 1024;
// While reading it holds only a few of the monitor's read slices ahead: in a
// flood faster than the monitor can show, the newest line on screen is then
// never more than a fraction of a second old (measured: about 0.3 s flat out
// with four slices), and the device's own flow control takes the rest.
inline constexpr int RECEIVE_BUFFER_SLICES = 4;

// How much received data the port may hold for the monitor.
qint64 receive_buffer_bytes(bool paused, qint64 read_slice_bytes);

} // namespace kivo
