#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

namespace kivo {

class CommandHistory;

// Up and Down in the command field: the commands sent earlier in this run
// come back, those of the mode the window is in now.
class CommandRecall : public QObject {
public:
    // Watches field's keys; history must outlive it; is_hex tells the mode at each key.
    CommandRecall(QLineEdit* field, CommandHistory& history, std::function<bool()> is_hex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* _field;
    CommandHistory& _history;
    std::function<bool()> _is_hex;
};

} // namespace kivo
