#pragma once

#include "app/seams.h"
#include "capture/monitor_edit.h"
#include "serial/command_history.h"
#include "serial/line_settings.h"
#include "serial/modem_lines.h"
#include "serial/reader/loss_watch.h"
#include "serial/reader/received_marks.h"
#include "serial/receive_decoder.h"
#include "serial/receive_stamps.h"
#include "serial/reconnect_wait.h"
#include "serial/serial_port.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kivo {

// The most one read of the receive path takes in ASCII mode (a sixth of it in
// HEX mode); more that is waiting is read right after, in a new pass of the
// event loop. Sized so that laying out one slice stays well under 100 ms.
inline constexpr qint64 READ_SLICE_BYTES = 128 * 1024;
// HEX shows each byte as three characters in lines of up to 3,071, which cost
// far more to lay out and paint than text lines: a sixth of the slice keeps a
// flood's slice and the repaint after it near 100 ms together (measured at
// 1 MB/s: 150 ms stalls with a third, under 120 ms with a sixth).
inline constexpr qint64 HEX_READ_SLICE_BYTES = READ_SLICE_BYTES / 6;

class AnimatedTitle;
class LampStrip;
class Combo3D;
class FindBar;
class MonitorFind;
class SlideSwitch;
class StatusLED;

// The one main window: owns every control, every timer, the open port and the
// record file. Its handlers are split across files by subsystem:
// app/ builds and wires it, serial/ connects, receives and sends, capture/
// appends to the monitor, records and exports.
// Controls, state and handlers are public so that tests can drive and observe them.
class KivoSerialMonitor : public QWidget {
    Q_OBJECT

public:
    explicit KivoSerialMonitor(MonitorSeams seams = MonitorSeams::production());
    ~KivoSerialMonitor() override;

    // ---- state fields, in the order they are set ----
    std::unique_ptr<SerialPort> _ser;
    bool _auto_scroll = true;
    bool _logging_stopped = false;
    bool _record_on = false;
    std::unique_ptr<QFile> _record_file;
    QString _record_path;
    QStringList _last_ports;
    double _last_send_ts = 0.0;
    QString _hex_buffer;
    double _last_hex_time = 0.0;
    const double _hex_timeout = 0.1;
    int rec_secs = 0;
    // Whether the monitor has dropped its oldest lines in this run.
    bool _monitor_trimmed = false;
    // The commands submitted in this run, for Up and Down in cmd_in.
    CommandHistory _command_history;
    // Where received lines begin, for the time stamps (stamp_chk).
    AsciiLineStamps _ascii_stamps;
    HexLineStamps _hex_stamps;

    // ---- controls ----
    AnimatedTitle* title = nullptr;
    Combo3D* com_cb = nullptr;
    StatusLED* led = nullptr;
    QPushButton* conn_btn = nullptr;
    Combo3D* baud_cb = nullptr;
    // The output lines to assert, and whether a lost port is waited for.
    QCheckBox* dtr_chk = nullptr;
    QCheckBox* rts_chk = nullptr;
    QCheckBox* reconnect_chk = nullptr;
    SlideSwitch* mode_switch = nullptr;
    QLabel* line_label = nullptr;
    Combo3D* line_cb = nullptr;
    QLabel* bits_label = nullptr;
    Combo3D* bits_cb = nullptr;
    QLabel* parity_label = nullptr;
    Combo3D* parity_cb = nullptr;
    QLabel* stop_label = nullptr;
    Combo3D* stop_cb = nullptr;
    QLabel* intv_label = nullptr;
    QSpinBox* intv = nullptr;
    // The lines the device drives, as the port poll last read them.
    LampStrip* input_lamps = nullptr;
    QList<QWidget*> hex_widgets;
    QCheckBox* auto_chk = nullptr;
    QCheckBox* stamp_chk = nullptr;
    QPushButton* stop_btn = nullptr;
    QPushButton* rec_btn = nullptr;
    MonitorEdit* monitor = nullptr;
    // Under the monitor, shown by Ctrl+F.
    FindBar* find_bar = nullptr;
    QLineEdit* cmd_in = nullptr;
    QPushButton* send_btn = nullptr;

    // ---- timers ----
    QTimer* read_timer = nullptr;
    QTimer* port_timer = nullptr;
    QTimer* hex_flush_timer = nullptr;
    QTimer* rec_timer = nullptr;

    // ---- handlers, in the order of the class ----
    void _build();
    void _toggle_stop();
    void _show_context_menu(const QPoint& position);
    QLabel* _label(const QString& text);
    void _style();
    void _bind();
    QStringList _list_ports_safe();
    void _poll_ports();
    void _apply_port_closed_ui();
    void _apply_port_open_ui();
    void _on_mode_changed(bool hex_on);
    // Opens and settles the port; on failure returns null and sets error.
    std::unique_ptr<SerialPort> _open_serial(const QString& port, qint32 baud, QString& error);
    void _toggle_connect();
    void _on_baud_changed(const QString& val);
    void _apply_format_now();
    void _read_serial();
    void _flush_hex_buffer();
    void _send_command();
    void _append_monitor(const QString& text, bool record = false);
    void _log_local(const QString& line);
    void _save_log(const QString& kind);
    void _toggle_rec();
    void _tick_rec();
    void _msg(const QString& title, const QString& text, const QString& kind = QStringLiteral("info"));

    // ---- output lines and reconnection ----
    // A DTR or RTS box changed: asserts or drops the line of an open port.
    void _on_output_line_changed(OutputLine line, bool asserted);
    // Auto-Reconnect turned off ends a wait.
    void _on_auto_reconnect_changed(bool on);
    // The user chose a port from the list: another one than a lost port ends the wait for it.
    void _on_port_chosen(int index);

    // Applies the window style sheet again to the state buttons (Connect,
    // Stop, REC), so that a changed object name takes effect at once.
    void _restyle();

protected:
    void paintEvent(QPaintEvent* event) override;

    // ---- serial subsystem internals ----
    // Forgets what the ASCII receive path carries from one read to the next
    // (a cut-off character, a CR awaiting its LF): a new connection or a mode
    // change starts a new stream. Called at connect and at every mode change.
    void _reset_receive_decoder();
    // Writes bytes to the open port and waits until they have left it; the
    // count written, or empty with error set.
    std::optional<qint64> _write_and_flush(const QByteArray& bytes, QString& error);
    // Empties the command input and gives it the keyboard focus.
    void _clear_command_input();
    // Reports a failed read and disconnects.
    void _read_failed(const QString& error);
    // The most one read of the receive path takes, for the current mode.
    qint64 _read_slice_bytes() const;
    // Tells the open port how much to hold for the monitor: a pause's worth
    // while paused, a few slices while reading. Called when a port opens,
    // and at every pause, resume and mode change.
    void _apply_receive_buffer();
    // Shows one chunk read from the port: as text in ASCII mode, into the held
    // line in HEX mode.
    void _show_received(const QByteArray& chunk);
    // The same with Time Stamps on: each received line begins with the time
    // its first byte was read, as times tell (or now, where the port cannot).
    void _show_received_stamped(const QByteArray& chunk, const QList<ReadTime>& times);
    // Shows a HEX held line taken out whole, with its stamp while Time Stamps is on.
    void _show_held_line(const QString& line);
    // Reads one slice of what is waiting, never past the next received mark,
    // and comes back in a new event-loop pass while more is waiting.
    void _read_slice();
    // Runs `action` once the monitor has shown everything received so far:
    // at once when nothing is waiting (or reading is paused), else when the
    // read slices reach the place the stream has now.
    void _after_received(std::function<void()> action);
    // A send's log line, after what came before the send; in HEX mode the
    // held line is completed first, as the answer starts a new one.
    void _log_after_received(const QString& line);
    // Runs the actions whose place the read slices have reached.
    void _run_reached_marks();
    // Runs every waiting action: the port is closing, nothing more is shown.
    void _run_all_marks();
    // Writes the warning line of a burst of loss the port reported.
    void _watch_receive_loss();
    // In HEX mode, writes the held line out as if its idle gap had passed
    // (leaving HEX mode, resuming in ASCII mode), so it is never stranded.
    void _complete_held_line();
    // The poll's watch on the open port: once a successful listing has shown
    // it, a listing without it is a read failure.
    void _watch_open_port(const QStringList& listed);

    AsciiReceiveDecoder _ascii_decoder;
    bool _read_continuation_pending = false;
    // Bytes taken from the open port since it opened: places in the received stream.
    qint64 _bytes_taken = 0;
    ReceivedMarks _received_marks;
    // A vanished port's failure is waiting for the backlog before it.
    bool _vanish_pending = false;
    LossWatch _loss_watch;
    // What the open port was opened by and whether a listing has shown it since.
    QString _open_port_name;
    bool _open_port_listed = false;
    // The settings in force on the open port: the baud rate applied last and
    // the line format as far as the port took it.
    qint32 _baud_in_force = 0;
    LineFormat _format_in_force;
    // Makes a port just opened the connection: lamp, reading, log line, line format.
    void _start_connection(const QString& port, qint32 baud, std::unique_ptr<SerialPort> opened);

    // ---- output lines and reconnection internals ----
    // The input lamps follow the open port's modem lines; dim without a port.
    void _show_input_lines();
    // What the DTR and RTS boxes ask for.
    OutputLines _wanted_output_lines() const;
    // Reports the lines a port refused and puts the boxes to the state the lines are in.
    void _take_output_lines(const OutputLinesChange& change);
    // After a lost port's failure and disconnect, with Auto-Reconnect on: waits for it.
    void _begin_reconnect_wait(const QString& port);
    // At each port poll: reopens a waited-for port that the listing shows.
    void _try_reconnect(const QStringList& listed);
    // Ends a wait, if one runs, and says so.
    void _end_reconnect_wait();
    // The state of the output lines of the open port, as far as known.
    OutputLines _lines_in_force;
    // How setting the lines went when the port was opened, to be reported once connected.
    OutputLinesChange _lines_at_open;
    ReconnectWait _reconnect;
    // While set, local log lines go into a running recording as well: the lines
    // of a lost port's wait mark the gap in the received stream.
    bool _log_lines_recorded = false;

    // ---- capture subsystem internals ----
    // Find in the monitor: the bar's matches, the current one and the count.
    MonitorFind* _find = nullptr;
    // The find bar closed: Auto-Scroll takes the view again.
    void _on_find_closed();
    // Copy button: the monitor's whole plain text to the clipboard.
    void _copy_monitor();
    // Inserts a piece at the end of the monitor and scrolls as Auto-Scroll says.
    void _insert_into_monitor(const QString& text, const MonitorLimits& limits);
    // Drops the monitor's oldest lines at once when an append of that many
    // lines and characters would take it past its limits.
    void _keep_monitor_within(const MonitorLimits& limits, qint64 incoming_lines, qint64 incoming_chars);
    // Once the monitor is close to its limits, drops its oldest lines in an
    // event-loop pass of its own, so that no append has to.
    void _schedule_early_monitor_drop(const MonitorLimits& limits);
    // Drops the oldest whole lines the drop asks for, keeps the view on its
    // lines, and the first time in a run says so in a local log line.
    void _drop_monitor_front(const MonitorDrop& drop);
    // The monitor's limits for its current font and screen.
    MonitorLimits _monitor_limits() const;
    bool _early_drop_pending = false;
    // The hand-off of received text to the record file, while recording.
    void _record_piece(const QString& text);
    // Ends the recording: clock stopped, button off, file closed, log line;
    // a reason (a failed write) is named in the log line.
    void _stop_recording(const QString& reason = QString());

private:
    MonitorSeams _seams;
};

} // namespace kivo
