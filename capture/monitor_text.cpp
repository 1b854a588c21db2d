#include "capture/monitor_text.h"

namespace kivo {

QString monitor_insert_text(const QString& text) {
    const qsizetype last_break = text.lastIndexOf(QLatin1Char('\n'));
    if (last_break <= 0)
        return text;
    QString shown = text;
    QChar* data = shown.data();
    for (qsizetype i = 0; i < last_break; ++i)
        if (data[i] == QLatin1Char('\n'))
            data[i] = QChar::LineSeparator;
    return shown;
}

} // namespace kivo
