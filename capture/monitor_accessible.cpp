/*
 * Answers assistive technology's questions about the monitor and carries out its selections and
 * edits, in offsets that leave folds out. Incoming offsets become document positions in
 * position_of, and positions go back out through offset_of; both read the fold list that the
 * monitor keeps until its text changes. Setting a selection, moving the caret and scrolling to a
 * range all end in select, which sets the monitor's own cursor. Deletions and insertions end in
 * replaceText, which edits the document through a separate cursor.
 */
#include "capture/monitor_accessible.h"

#include "capture/monitor_document.h"
#include "capture/monitor_edit.h"
#include "widgets/accessible_factory.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kivo {

MonitorAccessible::MonitorAccessible(MonitorEdit* monitor)
    : QAccessibleWidget(monitor, QAccessible::EditableText) {}

MonitorEdit* MonitorAccessible::monitor() const {
    // The cast holds because the constructor accepts nothing but a MonitorEdit.
    return static_cast<MonitorEdit*>(widget());
}

void* MonitorAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast to the exact base has to come before the conversion to void*: with several bases,
    // each interface lies at its own address within the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MonitorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.editable = !monitor()->isReadOnly();
    state.readOnly = monitor()->isReadOnly();
    return state;
}

QString MonitorAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return monitor()->plain_text();
    return QAccessibleWidget::text(kind);
}

// Walks the ascending folds, adding one position for each fold at or before the place reached so
// far. With folds at 5 and 9, offset 4 stays 4, offset 5 becomes 6 and offset 8 becomes 10, so the
// result lies after a fold, not on it.
int MonitorAccessible::position_of(int offset) const {
    const QList<int>& folds = monitor()->folds();
    qsizetype passed = 0;
    while (passed < folds.size() && folds.at(passed) <= offset + passed)
        ++passed;
    return offset + int(passed);
}

// Subtracts the folds that lie strictly before position. With a fold at 5, positions 5 and 6 both
// give offset 5, since the fold itself reads as nothing.
int MonitorAccessible::offset_of(int position) const {
    const QList<int>& folds = monitor()->folds();
    return position - int(std::lower_bound(folds.begin(), folds.end(), position) - folds.begin());
}

void MonitorAccessible::select(int start_offset, int end_offset) {
    QTextCursor cursor = monitor()->textCursor();
    cursor.setPosition(position_of(start_offset));
    // The caret ends up at end_offset. Equal offsets leave no selection and just move the caret,
    // which setCursorPosition relies on.
    cursor.setPosition(position_of(end_offset), QTextCursor::KeepAnchor);
    monitor()->setTextCursor(cursor);
}

void MonitorAccessible::selection(int selection_index, int* start_offset, int* end_offset) const {
    *start_offset = *end_offset = 0;
    const QTextCursor cursor = monitor()->textCursor();
    if (selection_index != 0 || !cursor.hasSelection())
        return;
    *start_offset = offset_of(cursor.selectionStart());
    *end_offset = offset_of(cursor.selectionEnd());
}

int MonitorAccessible::selectionCount() const {
    return monitor()->textCursor().hasSelection() ? 1 : 0;
}

void MonitorAccessible::addSelection(int start_offset, int end_offset) {
    select(start_offset, end_offset);
}

void MonitorAccessible::removeSelection(int selection_index) {
    if (selection_index != 0)
        return;
    QTextCursor cursor = monitor()->textCursor();
    cursor.clearSelection();
    monitor()->setTextCursor(cursor);
}

void MonitorAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
    if (selection_index == 0)
        select(start_offset, end_offset);
}

int MonitorAccessible::cursorPosition() const {
    return offset_of(monitor()->textCursor().position());
}

void MonitorAccessible::setCursorPosition(int position) {
    select(position, position);
}

QString MonitorAccessible::text(int start_offset, int end_offset) const {
    return monitor_plain_text(*monitor()->document(), position_of(start_offset), position_of(end_offset));
}

int MonitorAccessible::characterCount() const {
    // The document counts a final paragraph separator that is not part of the text, and one
    // character per fold: 100 characters with 2 folds give 97.
    return monitor()->document()->characterCount() - 1 - int(monitor()->folds().size());
}

QRect MonitorAccessible::characterRect(int offset) const {
    QTextCursor cursor(monitor()->document());
    cursor.setPosition(position_of(offset));
    QRect rect = monitor()->cursorRect(cursor);
    const QString character = monitor()->document()->characterAt(cursor.position());
    // A character without an advance of its own still gets a rectangle one pixel wide.
    rect.setWidth(std::max(1, monitor()->fontMetrics().horizontalAdvance(character)));
    // cursorRect answers in viewport coordinates, while accessibility rectangles are in screen
    // coordinates.
    return QRect(monitor()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int MonitorAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = monitor()->viewport()->mapFromGlobal(point);
    return offset_of(monitor()->cursorForPosition(local).position());
}

void MonitorAccessible::scrollToSubstring(int start_index, int end_index) {
    select(start_index, end_index);
    // What is brought into view is the caret, which select has put at the end of the range.
    monitor()->ensureCursorVisible();
}

QString MonitorAccessible::attributes(int offset, int* start_offset, int* end_offset) const {
    // The monitor holds plain text: one run without attributes.
    Q_UNUSED(offset);
    *start_offset = 0;
    *end_offset = characterCount();
    return QString();
}

void MonitorAccessible::deleteText(int start_offset, int end_offset) {
    replaceText(start_offset, end_offset, QString());
}

void MonitorAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void MonitorAccessible::replaceText(int start_offset, int end_offset, const QString& text) {
    // Edits through a QTextCursor bypass the widget's read-only setting, so it has to be checked
    // here, for deleteText and insertText too.
    if (monitor()->isReadOnly())
        return;
    QTextCursor cursor(monitor()->document());
    cursor.setPosition(position_of(start_offset));
    cursor.setPosition(position_of(end_offset), QTextCursor::KeepAnchor);
    // Inserting over a selection removes it first, so an empty text is a plain deletion.
    cursor.insertText(text);
}

void install_monitor_accessible() {
    install_accessible_factory_once<MonitorEdit, MonitorAccessible>();
}

} // namespace kivo
