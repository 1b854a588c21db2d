#pragma once

#include <QString>

namespace kivo {

// Texts the window shows in more than one place.
inline const QString ASCII_PLACEHOLDER = QStringLiteral("Enter ASCII command (Press Enter to send)");
inline const QString HEX_PLACEHOLDER = QStringLiteral("Enter HEX (e.g., AA BB 0D 0A / 0xAA 0x0D 0x0A)");
inline const QString MONITOR_PLACEHOLDER = QStringLiteral("Serial log will be displayed here.");
// What assistive tools call the monitor.
inline const QString MONITOR_NAME = QStringLiteral("Serial log");

inline const QString STOP_TEXT = QString::fromUtf8("\u23F8\uFE0F Stop");
inline const QString RESUME_TEXT = QString::fromUtf8("\u25B6\uFE0F Resume");
inline const QString REC_OFF_TEXT = QString::fromUtf8("\u25CF REC OFF");
inline const QString REC_ON_TEXT = QString::fromUtf8("\u25CF REC ON");

// The REC button while recording runs: "● REC ON  mm:ss".
inline QString rec_running_text(int minutes, int seconds) {
    return REC_ON_TEXT + QStringLiteral("  %1:%2")
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'));
}

// The local log line written the first time the monitor drops its oldest lines.
inline const QString MONITOR_TRIMMED_TEXT =
    QStringLiteral("[Monitor Trimmed] The oldest lines were removed from the view to keep it responsive; "
                   "a running recording (REC) keeps everything received.");

inline const QString LAMP_CLOSED = QStringLiteral("#bbb");
inline const QString LAMP_OPEN = QStringLiteral("#00ff7f");

} // namespace kivo
