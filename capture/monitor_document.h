#pragma once

#include <QList>
#include <QString>
#include <QTextFormat>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace kivo {

// Marks the paragraph break that folds a long line (see MONITOR_FOLD_CHARS):
// set on the character format of that break, which reads back as nothing.
inline constexpr int MONITOR_FOLD_PROPERTY = QTextFormat::UserProperty + 1;

// Inserts text at cursor, the end of the monitor's document, as
// plan_monitor_insert plans it: one undo step, as a plain text edit makes of
// it. Text that needs no shaping goes in with a format whose font skips the
// shaping step, which halves the cost of laying it out; the rest is shaped.
void insert_monitor_text(QTextCursor& cursor, const QString& text);

// Whether block begins after a fold of the line above it.
bool starts_after_fold(const QTextBlock& block);

// Characters of the open line, the last paragraph, that appends extend.
qsizetype open_line_chars(const QTextDocument& document);

// Document positions of the folds between from and to.
QList<int> fold_positions(const QTextDocument& document, int from, int to);

// The monitor's text from position from to position to, as the user gets it
// from Copy and the exports: every line break a line feed, a fold nothing,
// and the rest as QTextDocument::toPlainText gives it.
QString monitor_plain_text(const QTextDocument& document, int from, int to);
QString monitor_plain_text(const QTextDocument& document);

// Where to cut to drop everything before position and never part of a line:
// just after the first line break at or after position. A line that runs on
// in folds to the end has no such break; it is cut after its first fold at
// or after position. With neither, the cut comes before the open line.
int monitor_cut_position(const QTextDocument& document, int position);

// Document position of the start of the given line, counted as the
// monitor's layout counts them (every line a row of its own).
int monitor_line_start(const QTextDocument& document, int line);
// The line, counted the same way, that holds document position position.
int monitor_line_of(const QTextDocument& document, int position);

// Removes everything before position and puts notice in its place as the
// first line; with them goes the undo and redo history, which would
// otherwise keep the dropped text and point into it.
void drop_monitor_front(QTextDocument& document, int position, const QString& notice);

} // namespace kivo
