#include "app/kivo_serial_monitor.h"

#include "capture/export_file.h"
#include "capture/export_formats.h"
#include "capture/monitor_edit.h"
#include "capture/time_stamp.h"
#include "widgets/combo3d.h"

namespace kivo {

void KivoSerialMonitor::_save_log(const QString& kind) {
    // Taken once: whatever arrives while the dialog is open is not exported.
    const QString text = monitor->plain_text();
    if (text.isEmpty()) {
        _msg(QStringLiteral("Save"), QStringLiteral("No content to save."), QStringLiteral("info"));
        return;
    }
    const QString ext = kind.toLower();
    const QString path = _seams.save_dialog(this, QStringLiteral("Export"),
                                            QStringLiteral("serial_log.") + ext, QStringLiteral("*.") + ext);
    if (path.isEmpty())
        return;

    // The JSON header describes the moment of writing, after the dialog.
    QString exported_at;
    QString port;
    QString baud;
    if (ext == QLatin1String("json")) {
        exported_at = now_kst_string(_seams.wall_clock);
        port = com_cb->currentText();
        baud = baud_cb->currentText();
    }
    // A pipe or device that stops taking data holds the export for a while; the
    // window keeps repainting and receiving meanwhile.
    ExportWait wait;
    wait.stall_ms = _seams.export_stall_ms;
    wait.wait_writable = wait_writable_answering;
    const SaveResult result =
        write_export_file(path, encode_text_file(export_text(ext, text, exported_at, port, baud)), wait);
    if (!result.ok) {
        _msg(QStringLiteral("Save Failed"), QStringLiteral("Error: ") + result.error, QStringLiteral("warn"));
        return;
    }
    _msg(QStringLiteral("Save"), QStringLiteral("File saved: ") + path, QStringLiteral("info"));
}

} // namespace kivo
