#pragma once

#include <QObject>
#include <QPoint>

class QTextEdit;

namespace kivo {

// Keeps a triple click in the monitor selecting one line. The monitor keeps
// the lines of one received piece in one paragraph, split by line
// separators, and the toolkit's triple click would select the whole paragraph.
class MonitorLineSelection : public QObject {
    Q_OBJECT
public:
    explicit MonitorLineSelection(QTextEdit* monitor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* _monitor;
    qint64 _double_click_ms = -1;
    QPoint _double_click_at;
};

// Selects the line around position in the monitor's document, from its start
// through the line break that ends it, as a triple click does.
void select_line_at(QTextEdit* monitor, int position);

} // namespace kivo
