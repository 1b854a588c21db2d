#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivo {

// The find bar under the monitor: the text to find, Previous and Next, whether
// case matters, the count, and a button that closes it. It only reports what
// the user does (MonitorFind acts on it); Enter and Shift+Enter in its field
// go to the next and the previous match.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QLineEdit* field = nullptr;
    QPushButton* previous_btn = nullptr;
    QPushButton* next_btn = nullptr;
    QCheckBox* case_chk = nullptr;
    QLabel* count_label = nullptr;
    QPushButton* close_btn = nullptr;

signals:
    void query_changed();
    void next_requested();
    void previous_requested();
    void close_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kivo
