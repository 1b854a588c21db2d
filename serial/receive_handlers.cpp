#include "app/kivo_serial_monitor.h"

#include "serial/hex_grouping.h"
#include "serial/receive_buffer.h"
#include "widgets/slide_switch.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace kivo {

void KivoSerialMonitor::_reset_receive_decoder() {
    _ascii_decoder.reset();
    _ascii_stamps.start_line();
}

qint64 KivoSerialMonitor::_read_slice_bytes() const {
    return mode_switch->is_hex() ? HEX_READ_SLICE_BYTES : READ_SLICE_BYTES;
}

void KivoSerialMonitor::_apply_receive_buffer() {
    if (_ser)
        _ser->set_read_buffer_limit(receive_buffer_bytes(_logging_stopped, _read_slice_bytes()));
}

void KivoSerialMonitor::_read_failed(const QString& error) {
    // Everything received before the failure has been shown by now.
    _run_all_marks();
    if (!_ser) // one of them reported the port gone already
        return;
    const bool wait = reconnect_chk->isChecked();
    const QString port = _open_port_name;
    // With a wait ahead, what came before the loss (a held HEX line too)
    // stands before its lines, in the monitor and in a recording alike.
    if (wait)
        _complete_held_line();
    const QScopedValueRollback<bool> recorded(_log_lines_recorded, wait);
    _log_local(QStringLiteral("[Error] Read failed: %1").arg(error));
    if (_ser) // _toggle_connect would connect otherwise
        _toggle_connect();
    if (wait && !_ser)
        _begin_reconnect_wait(port);
}

void KivoSerialMonitor::_read_serial() {
    monitor->jump_scroll().start_tick();
    if (!_ser)
        return;
    // Also while paused: the port keeps receiving, and can lose data meanwhile.
    _watch_receive_loss();
    _read_slice();
}

void KivoSerialMonitor::_read_slice() {
    if (!_ser || _logging_stopped)
        return;
    try {
        // Only what is already waiting: the tick never waits for the device.
        const std::optional<qint64> waiting = _ser->bytes_waiting();
        if (!waiting)
            return _read_failed(_ser->error());
        // Nothing left before any mark: whatever was waiting then is shown.
        if (*waiting <= 0)
            return _run_all_marks();
        // A fast device can leave megabytes waiting; the monitor takes them a
        // slice at a time and comes back at once for the rest, so that input
        // and painting get their turn between slices. A slice ends at the next
        // mark, so that what came after a send stands after its log line.
        const qint64 take =
            _received_marks.room_before_next(_bytes_taken, std::min(*waiting, _read_slice_bytes()));
        if (take < *waiting && !_read_continuation_pending) {
            _read_continuation_pending = true;
            QTimer::singleShot(0, this, [this] {
                _read_continuation_pending = false;
                _read_slice();
            });
        }
        QList<ReadTime> times;
        const bool stamped = stamp_chk->isChecked();
        const std::optional<QByteArray> chunk = stamped ? _ser->read_timed(take, times) : _ser->read(take);
        if (!chunk)
            return _read_failed(_ser->error());
        _bytes_taken += chunk->size();
        if (!chunk->isEmpty())
            stamped ? _show_received_stamped(*chunk, times) : _show_received(*chunk);
        _run_reached_marks();
    } catch (const std::exception& e) {
        _read_failed(QString::fromLocal8Bit(e.what()));
    }
}

void KivoSerialMonitor::_show_received(const QByteArray& chunk) {
    if (mode_switch->is_hex()) {
        const double now = _seams.monotonic_clock();
        const QByteArray cut = _ascii_decoder.take_cut_bytes();
        const QString finished = hold_hex_chunk(_hex_buffer, _last_hex_time,
                                                cut.isEmpty() ? chunk : cut + chunk, now, _hex_timeout);
        _hex_stamps.forget_held();
        if (!finished.isEmpty()) {
            _ascii_stamps.start_line();
            _append_monitor(finished, true);
        }
    } else {
        const QString text = _ascii_decoder.decode(chunk);
        _ascii_stamps.follow(text);
        _append_monitor(text, true);
    }
}

void KivoSerialMonitor::_show_held_line(const QString& line) {
    if (line.isEmpty())
        return;
    _ascii_stamps.start_line();
    if (!stamp_chk->isChecked())
        _hex_stamps.forget_held();
    _append_monitor(stamp_chk->isChecked() ? _hex_stamps.stamp_held(line) : line, true);
}

void KivoSerialMonitor::_after_received(std::function<void()> action) {
    const std::optional<qint64> waiting =
        _ser && !_logging_stopped ? _ser->bytes_waiting() : std::optional<qint64>(0);
    // A port that fails here reports it at the next read; the action stands,
    // after those still waiting for their place.
    if (!waiting || *waiting <= 0) {
        _run_all_marks();
        return action();
    }
    _received_marks.add(_bytes_taken + *waiting, std::move(action));
}

void KivoSerialMonitor::_log_after_received(const QString& line) {
    _after_received([this, line] {
        // The held line is what came before the command; the answer starts a new one.
        if (mode_switch->is_hex())
            _complete_held_line();
        _log_local(line);
    });
}

void KivoSerialMonitor::_run_reached_marks() {
    // An action may close the port (and run what is left) before the next.
    for (std::function<void()>& action : _received_marks.reached(_bytes_taken))
        action();
}

void KivoSerialMonitor::_run_all_marks() {
    for (std::function<void()>& action : _received_marks.take_all())
        action();
}

void KivoSerialMonitor::_watch_receive_loss() {
    if (const std::optional<QString> line = _loss_watch.look(_ser->receive_loss()))
        _log_local(*line);
}

void KivoSerialMonitor::_complete_held_line() {
    if (!_logging_stopped)
        _show_held_line(take_held_line(_hex_buffer));
}

void KivoSerialMonitor::_flush_hex_buffer() {
    if (!mode_switch->is_hex() || _logging_stopped)
        return;
    const QString line =
        take_idle_held_line(_hex_buffer, _last_hex_time, _seams.monotonic_clock(), _hex_timeout);
    _show_held_line(line);
}

} // namespace kivo
