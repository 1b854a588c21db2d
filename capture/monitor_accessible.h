#pragma once

#include <QAccessibleWidget>

namespace kivo {

class MonitorEdit;

// What assistive technology reads of the monitor: its text exactly as Copy
// gives it (line separators as line feeds, folds of long lines as nothing),
// with offsets counted in that text, and the edits a text edit offers.
class MonitorAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit MonitorAccessible(MonitorEdit* monitor);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    // QAccessibleTextInterface
    void selection(int selection_index, int* start_offset, int* end_offset) const override;
    int selectionCount() const override;
    void addSelection(int start_offset, int end_offset) override;
    void removeSelection(int selection_index) override;
    void setSelection(int selection_index, int start_offset, int end_offset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start_offset, int end_offset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start_index, int end_index) override;
    QString attributes(int offset, int* start_offset, int* end_offset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int start_offset, int end_offset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start_offset, int end_offset, const QString& text) override;

private:
    MonitorEdit* monitor() const;
    // Offsets count the text as Copy gives it; positions count the
    // document, where each fold is one character more.
    int position_of(int offset) const;
    int offset_of(int position) const;
    void select(int start_offset, int end_offset);
};

// Makes the monitor's accessible interface the one above; once per program.
void install_monitor_accessible();

} // namespace kivo
