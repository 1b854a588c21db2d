#include "app/kivo_serial_monitor.h"

#include "app/button_text.h"
#include "app/constants.h"
#include "app/window_texts.h"
#include "capture/record_file.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

namespace kivo {

void KivoSerialMonitor::_toggle_rec() {
    _record_on = !_record_on;
    if (_record_on) {
        // One clock reading names the folders and the file.
        RecordFileOpen opened = open_record_file(app_dirs().record_dir, _seams.wall_clock());
        _record_path = opened.path;
        if (!opened.file) {
            _record_file.reset();
            _msg(QStringLiteral("REC Error"), QStringLiteral("Failed to create record file: ") + opened.error,
                 QStringLiteral("warn"));
            _record_on = false;
            return;
        }
        _record_file = std::move(opened.file);
        rec_secs = 0;
        set_button_text(rec_btn, REC_ON_TEXT);
        rec_btn->setObjectName(QStringLiteral("rec_on"));
        _restyle();
        _log_local(QStringLiteral("[REC Started] ") + QDir::toNativeSeparators(_record_path));
        if (!rec_timer) {
            rec_timer = new QTimer(this);
            connect(rec_timer, &QTimer::timeout, this, &KivoSerialMonitor::_tick_rec);
        }
        // start() restarts a running timer too, so the first tick is always a full second away.
        rec_timer->start(1000);
        return;
    }

    _stop_recording();
}

void KivoSerialMonitor::_stop_recording(const QString& reason) {
    _record_on = false;
    if (rec_timer)
        rec_timer->stop();
    set_button_text(rec_btn, REC_OFF_TEXT);
    rec_btn->setObjectName(QStringLiteral("rec_off"));
    _restyle();
    if (_record_file) {
        // Every piece was flushed when written; a failure here loses nothing more.
        _record_file->flush();
        _record_file->close();
    }
    QString line = QStringLiteral("[REC Stopped] ") + QDir::toNativeSeparators(_record_path);
    if (!reason.isEmpty())
        line += QStringLiteral(": ") + reason;
    _log_local(line);
    _record_file.reset();
    _record_path.clear();
}

void KivoSerialMonitor::_record_piece(const QString& text) {
    if (!_record_on || !_record_file || !_record_file->isOpen())
        return;
    // A file that stops taking data (a full disk, a removed stick) must not
    // leave REC looking on: the recording ends at once and says why.
    if (!write_record_piece(*_record_file, text))
        _stop_recording(_record_file->errorString());
}

void KivoSerialMonitor::_tick_rec() {
    ++rec_secs;
    const int minutes = rec_secs / 60;
    const int seconds = rec_secs % 60;
    set_button_text(rec_btn, rec_running_text(minutes, seconds));
}

} // namespace kivo
