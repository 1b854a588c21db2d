/*
 * Writes, reads back and trims the monitor's document, in which one received line can span several
 * paragraphs. Inserting carries out the planned runs and marks the break of each fold;
 * starts_after_fold reads that mark, and the fold list, the plain text and the choice of a cut
 * position all depend on it. monitor_cut_position looks for a place that keeps lines whole, and
 * drop_monitor_front removes what lies before the position it is given. Another pair of functions
 * converts between document positions and rows.
 */
#include "capture/monitor_document.h"

#include "capture/monitor_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kivo {

void insert_monitor_text(QTextCursor& cursor, const QString& text) {
    // The plan depends on how long the open line already is, so it has to be made before anything
    // is inserted.
    const QList<MonitorRun> runs = plan_monitor_insert(text, open_line_chars(*cursor.document()));
    if (runs.isEmpty())
        return;
    QTextCharFormat format;
    if (renders_without_shaping(text))
        format.setFontStyleStrategy(QFont::PreferNoShaping);
    // Copied after the font strategy is set, so that a fold's break differs from the text around
    // it by the mark alone.
    QTextCharFormat fold = format;
    fold.setProperty(MONITOR_FOLD_PROPERTY, true);

    // A lone run is one insertion, which the toolkit may merge into the undo
    // step before it, exactly as it does for a plain text edit.
    const bool several = runs.size() > 1 || runs.constFirst().end != RunEnd::None;
    if (several)
        cursor.beginEditBlock();
    for (const MonitorRun& run : runs) {
        if (!run.text.isEmpty())
            cursor.insertText(run.text, format);
        if (run.end == RunEnd::LineBreak)
            cursor.insertBlock(cursor.blockFormat(), format);
        else if (run.end == RunEnd::Fold)
            cursor.insertBlock(cursor.blockFormat(), fold);
    }
    if (several)
        cursor.endEditBlock();
}

bool starts_after_fold(const QTextBlock& block) {
    // The mark sits on the break before the block. The first paragraph has no such break, hence
    // the position test.
    return block.position() > 0 && block.charFormat().boolProperty(MONITOR_FOLD_PROPERTY);
}

qsizetype open_line_chars(const QTextDocument& document) {
    // A block's length includes its separator.
    return document.lastBlock().length() - 1;
}

QList<int> fold_positions(const QTextDocument& document, int from, int to) {
    QList<int> folds;
    // A fold's position is that of the break, one before the block it opens. The loop therefore
    // includes a block starting exactly at to, whose break at to - 1 is still in range.
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int fold = block.position() - 1;
        if (fold >= from && fold < to && starts_after_fold(block))
            folds.append(fold);
    }
    return folds;
}

QString monitor_plain_text(const QTextDocument& document, int from, int to) {
    // Paragraph by paragraph, so that a short range (a copied selection, a
    // screen reader's question) costs only its own length.
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const int start = block.position();
        const int separator = start + block.length() - 1;
        const int first = std::max(from, start);
        const int last = std::min(to, separator);
        if (last > first)
            text += QStringView(block.text()).mid(first - start, last - first);
        // The break belongs to this paragraph, but whether it is a fold is known from the next
        // one. With "abc", a fold and "def", the range 0 to 7 reads "abcdef"; with an ordinary
        // break it has a line feed between.
        const QTextBlock next = block.next();
        if (separator >= from && separator < to && !(next.isValid() && starts_after_fold(next)))
            text += u'\n';
    }
    QChar* data = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] == QChar::LineSeparator)
            data[i] = u'\n';
        else if (data[i] == QChar::Nbsp)
            data[i] = u' '; // as QTextDocument::toPlainText gives it
    }
    return text;
}

QString monitor_plain_text(const QTextDocument& document) {
    return monitor_plain_text(document, 0, document.characterCount() - 1);
}

int monitor_cut_position(const QTextDocument& document, int position) {
    int first_fold = -1;
    for (QTextBlock block = document.findBlock(position); block.isValid(); block = block.next()) {
        // Only the block holding position is searched from its middle; later ones are searched
        // from their start. In a block at 100 with a line separator at index 20, position 110
        // gives 121.
        const int offset = std::max(0, position - block.position());
        const qsizetype separator = block.text().indexOf(QChar(QChar::LineSeparator), offset);
        if (separator >= 0)
            return block.position() + int(separator) + 1;
        const QTextBlock next = block.next();
        if (!next.isValid())
            break;
        if (!starts_after_fold(next))
            return next.position();
        // Kept as the fallback while the search goes on, since a real line break further on is
        // preferred.
        if (first_fold < 0)
            first_fold = next.position();
    }
    return first_fold >= 0 ? first_fold : document.lastBlock().position();
}

int monitor_line_start(const QTextDocument& document, int line) {
    const QTextBlock block = document.findBlockByLineNumber(line);
    if (!block.isValid())
        return document.characterCount() - 1;
    const QString text = block.text();
    qsizetype offset = 0;
    for (int skipped = 0; skipped < line - block.firstLineNumber() && offset >= 0; ++skipped) {
        offset = text.indexOf(QChar(QChar::LineSeparator), offset);
        if (offset >= 0)
            ++offset;
    }
    return block.position() + int(std::max<qsizetype>(0, offset));
}

int monitor_line_of(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return std::max(0, document.lineCount() - 1);
    // A separator at position itself is not counted, as it still belongs to the row it ends. The
    // clamp keeps the paragraph's own break out.
    const QStringView before =
        QStringView(block.text()).first(std::clamp(position - block.position(), 0, block.length() - 1));
    return block.firstLineNumber() + int(before.count(QChar(QChar::LineSeparator)));
}

void drop_monitor_front(QTextDocument& document, int position, const QString& notice) {
    // Turning undo off clears the history, and doing it before the edit keeps the removal from
    // being recorded.
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    // One edit: a cursor outside an edit asks for its paragraph's layout
    // after each step, and here that paragraph can be a long one.
    cursor.beginEditBlock();
    // A new cursor stands at 0, so keeping the anchor selects everything before position.
    cursor.setPosition(std::max(0, position), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextCharFormat format;
    if (renders_without_shaping(notice))
        format.setFontStyleStrategy(QFont::PreferNoShaping);
    cursor.insertText(notice, format);
    // This break carries no fold mark, so the kept text reads as a line of its own after the
    // notice, even when the cut was made at a fold.
    cursor.insertBlock(cursor.blockFormat(), format);
    cursor.endEditBlock();
    document.setUndoRedoEnabled(true);
}

} // namespace kivo
