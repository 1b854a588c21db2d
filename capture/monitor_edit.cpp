#include "capture/monitor_edit.h"

#include "capture/monitor_accessible.h"
#include "capture/monitor_document.h"
#include "capture/monitor_layout.h"
#include "widgets/steady_scroll_bar.h"

#include <QEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>

#include <memory>

namespace kivo {

MonitorEdit::MonitorEdit(QWidget* parent) : QTextEdit(parent) {
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal));
    install_monitor_accessible();
    document()->setDocumentLayout(new MonitorLayout(document()));
    connect(document(), &QTextDocument::contentsChanged, this, [this] { _folds_known = false; });
}

bool MonitorEdit::event(QEvent* event) {
    const bool handled = QTextEdit::event(event);
    // The window's style sheet, applied at every polish, makes the text's
    // area transparent and paints the pane's white through it from the
    // frame. That area lies wholly inside the pane's white (the rounded
    // corners are outside it), so filling it with the same white itself
    // looks the same and spares painting the frame and window beneath.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        viewport()->setAttribute(Qt::WA_StyledBackground, false);
        viewport()->setAutoFillBackground(true);
        _fill_scroll_bar_boxes();
    }
    return handled;
}

bool MonitorEdit::eventFilter(QObject* watched, QEvent* event) {
    // A box's own polish by the window's style sheet makes it transparent
    // again: it is filled once that is done.
    const bool restyled = event->type() == QEvent::Polish || event->type() == QEvent::StyleChange;
    if (restyled && (watched == horizontalScrollBar()->parentWidget() || watched == verticalScrollBar()->parentWidget()))
        QMetaObject::invokeMethod(this, &MonitorEdit::_fill_scroll_bar_boxes, Qt::QueuedConnection);
    return QTextEdit::eventFilter(watched, event);
}

void MonitorEdit::_fill_scroll_bar_boxes() {
    // The scroll area raises each scroll bar's box above the other whenever
    // it lays them out, at every change of the text's length, and a raised
    // box is repainted whole. With both bars shown (long HEX lines) that
    // repainted the two boxes at every read tick, with the pane's frame and
    // the window's gradient beneath them. The boxes lie inside the pane's
    // white, so filling them with the same white looks the same and keeps
    // the repaint to the boxes.
    const QBrush white = viewport()->palette().brush(viewport()->backgroundRole());
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        QWidget* box = bar->parentWidget();
        if (!box || box == this)
            continue;
        box->removeEventFilter(this);
        box->installEventFilter(this);
        QPalette palette = box->palette();
        palette.setBrush(QPalette::Window, white);
        box->setPalette(palette);
        box->setAutoFillBackground(true);
    }
}

QString MonitorEdit::plain_text() const {
    return monitor_plain_text(*document());
}

double MonitorEdit::line_height() const {
    return static_cast<const MonitorLayout*>(document()->documentLayout())->line_height();
}

double MonitorEdit::visible_rows() const {
    return viewport()->height() / line_height();
}

const QList<int>& MonitorEdit::folds() const {
    if (!_folds_known) {
        _folds = fold_positions(*document(), 0, document()->characterCount());
        _folds_known = true;
    }
    return _folds;
}

void MonitorEdit::set_highlights(const QList<QAbstractTextDocumentLayout::Selection>& highlights) {
    static_cast<MonitorLayout*>(document()->documentLayout())->set_highlights(highlights);
    viewport()->update();
}

QMimeData* MonitorEdit::createMimeDataFromSelection() const {
    std::unique_ptr<QMimeData> data(QTextEdit::createMimeDataFromSelection());
    const QTextCursor selection = textCursor();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    if (fold_positions(*document(), from, to).isEmpty())
        return data.release();
    // The toolkit's copy would show every fold as a line break.
    auto plain = std::make_unique<QMimeData>();
    plain->setText(monitor_plain_text(*document(), from, to));
    return plain.release();
}

} // namespace kivo
