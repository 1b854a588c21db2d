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
    return mode_switch->is_hex() ? HEX_READ_SLICE_BYTES : READ_SLICE_BYTES;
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
        _show_received(*chunk);
    } catch (const std::exception& e) {
        _read_failed(QString::fromLocal8Bit(e.what()));
    }
}

void KivoSerialMonitor::_show_received(const QByteArray& chunk) {
    if (mode_switch->is_hex()) {
        const double now = _seams.monotonic_clock();
        const QString finished = hold_hex_chunk(_hex_buffer, _last_hex_time, chunk, now, _hex_timeout);
        if (!finished.isEmpty())
            _append_monitor(finished, true);
    } else {
        _append_monitor(_ascii_decoder.decode(chunk), true);
    }
}

bool KivoSerialMonitor::_show_waiting_input() {
    if (!_ser || _logging_stopped)
        return _ser != nullptr;
    try {
        // Only what is waiting now: a device that never stops talking cannot
        // keep this from ending. It is read in the tick's slices.
        const std::optional<qint64> waiting = _ser->bytes_waiting();
        if (!waiting) {
            _read_failed(_ser->error());
            return false;
        }
        for (qint64 left = *waiting; left > 0;) {
            const std::optional<QByteArray> chunk = _ser->read(std::min(left, _read_slice_bytes()));
            if (!chunk) {
                _read_failed(_ser->error());
                return false;
            }
            if (chunk->isEmpty())
                break;
            left -= chunk->size();
            _show_received(*chunk);
        }
    } catch (const std::exception& e) {
        _read_failed(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

bool KivoSerialMonitor::_show_received_before_send() {
    if (!_show_waiting_input())
        return false;
    // The held line is what came before the command; the answer starts a new one.
    if (!_logging_stopped && mode_switch->is_hex())
        _append_monitor(take_held_line(_hex_buffer), true);
    return true;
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
