#pragma once

#include "capture/jump_scroll.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QTextEdit>

namespace kivo {

// The monitor pane: a text edit that reads back a long line it has folded
// (see MONITOR_FOLD_CHARS) as the one line it was received as, in copies of
// a selection, drags and the text it offers to assistive technology, and
// that reads its line separators back as line feeds there too. The text's
// own area is painted opaque, so a repaint of the text (one per read tick
// that brings data) leaves the window and the pane's frame behind it alone.
class MonitorEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MonitorEdit(QWidget* parent = nullptr);

    // The whole text, as Copy and the exports give it.
    QString plain_text() const;
    // Height of every line of the monitor, in pixels.
    double line_height() const;
    // How many lines the text's area shows, a last one cut short counted in part.
    double visible_rows() const;
    // Holds back screens of text that scrolls too fast to read (jump_scroll.h).
    JumpScroll& jump_scroll() { return _jump_scroll; }
    // Document positions of every fold, kept until the text changes.
    const QList<int>& folds() const;
    // Ranges drawn under the selection in their own format: the find bar's matches.
    void set_highlights(const QList<QAbstractTextDocumentLayout::Selection>& highlights);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _fill_scroll_bar_boxes();

    JumpScroll _jump_scroll{viewport()};
    mutable QList<int> _folds;
    mutable bool _folds_known = false;
};

} // namespace kivo
