#include "app/kivo_serial_monitor.h"

#include "serial/hex_grouping.h"
#include "serial/receive_buffer.h"
#include "widgets/slide_switch.h"

#include <QTimer>

#include <algorithm>
#include <exception>

namespace kivo {

void KivoSerialMonitor::_reset_receive_decoder() {
    _ascii_decoder.reset();
}

qint64 KivoSerialMonitor::_read_slice_bytes() const {
    // HEX shows each byte as three characters, so its slice is a third as many bytes.
    return mode_switch->is_hex() ? READ_SLICE_BYTES / 3 : READ_SLICE_BYTES;
}

void KivoSerialMonitor::_apply_receive_buffer() {
    if (_ser)
        _ser->set_read_buffer_limit(receive_buffer_bytes(_logging_stopped, _read_slice_bytes()));
}

void KivoSerialMonitor::_read_failed(const QString& error) {
    _log_local(QStringLiteral("[Error] Read failed: %1").arg(error));
    if (_ser) // _toggle_connect would connect otherwise
        _toggle_connect();
}

void KivoSerialMonitor::_read_serial() {
    if (!_ser || _logging_stopped)
        return;
    try {
        // Only what is already waiting: the tick never waits for the device.
        const std::optional<qint64> waiting = _ser->bytes_waiting();
        if (!waiting)
            return _read_failed(_ser->error());
        if (*waiting <= 0)
            return;
        // A fast device can leave megabytes waiting; the monitor takes them a
        // slice at a time and comes back at once for the rest, so that input
        // and painting get their turn between slices.
        const bool hex = mode_switch->is_hex();
        const qint64 take = std::min(*waiting, _read_slice_bytes());
        if (take < *waiting && !_read_continuation_pending) {
            _read_continuation_pending = true;
            QTimer::singleShot(0, this, [this] {
                _read_continuation_pending = false;
                _read_serial();
            });
        }
        const std::optional<QByteArray> chunk = _ser->read(take);
        if (!chunk)
            return _read_failed(_ser->error());
        if (chunk->isEmpty())
            return;

        if (hex) {
            const double now = _seams.monotonic_clock();
            const QString finished = hold_hex_chunk(_hex_buffer, _last_hex_time, *chunk, now, _hex_timeout);
            if (!finished.isEmpty())
                _append_monitor(finished, true);
        } else {
            _append_monitor(_ascii_decoder.decode(*chunk), true);
        }
    } catch (const std::exception& e) {
        _read_failed(QString::fromLocal8Bit(e.what()));
    }
}

void KivoSerialMonitor::_flush_hex_buffer() {
    if (!mode_switch->is_hex() || _logging_stopped)
        return;
    const QString line =
        take_idle_held_line(_hex_buffer, _last_hex_time, _seams.monotonic_clock(), _hex_timeout);
    if (!line.isEmpty())
        _append_monitor(line, true);
}

} // namespace kivo
