#pragma once

#include <QAccessible>

namespace kivo {

// The text interface of a control that shows one line the user cannot edit, for readers that
// take a control's shown text from there (Orca speaks a combo box's value from its text when
// the bus offers no selection). It has no caret, no selection and no geometry of its own.
class ReadOnlyAccessibleText : public QAccessibleTextInterface {
public:
    void selection(int selection_index, int* start_offset, int* end_offset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start_offset, int end_offset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start_offset, int* end_offset) const override;

protected:
    virtual QString shown_text() const = 0;
};

} // namespace kivo
