#include "capture/monitor_layout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

constexpr char16_t LINE_SEPARATOR = QChar::LineSeparator;

// A block's user state holds the width of its widest line in pixels, shifted
// left by one, and in bit 0 whether the block's own layout holds lines.
constexpr int LAID_OUT_BIT = 1;

int widest_px_of(const QTextBlock& block) {
    const int state = block.userState();
    return state < 0 ? 0 : state >> 1;
}

bool holds_lines(const QTextBlock& block) {
    const int state = block.userState();
    return state >= 0 && (state & LAID_OUT_BIT);
}

void set_block_state(QTextBlock block, int widest_px, bool laid_out) {
    block.setUserState((std::max(0, widest_px) << 1) | (laid_out ? LAID_OUT_BIT : 0));
}

// The alignment a paragraph of the given direction is drawn with, as the
// toolkit's layout makes it: left and right swap for right-to-left text.
Qt::Alignment visual_alignment(Qt::LayoutDirection direction, Qt::Alignment alignment) {
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// Hebrew, Arabic and the scripts near them, their presentation forms, and
// the right-to-left blocks outside the basic plane (U+10800-U+10FFF and
// U+1E800-U+1EFFF, by their high surrogates): a paragraph with one of these
// may be laid out right to left.
bool may_be_right_to_left(char16_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           c == 0xD802 || c == 0xD803 || c == 0xD83A || c == 0xD83B;
}

// Gives a line the width the toolkit's layout gives it: the width at hand,
// or its own where it is wider (always, without wrapping), so that it aligns
// within that.
void set_line_width(QTextLine& line, double width) {
    line.setLineWidth(width);
    if (line.naturalTextWidth() > width)
        line.setLineWidth(std::max(line.naturalTextWidth(), width));
}

// Lays out every line of a layout, one under the other line_height apart, as
// the toolkit's layout does for a paragraph; returns the widest line's extent.
double lay_out_lines(QTextLayout& layout, double line_width, double line_height) {
    double widest = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        set_line_width(line, line_width);
        line.setPosition(QPointF(0, i * line_height));
        widest = std::max(widest, line.x() + line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

} // namespace

ParagraphLines count_paragraph_lines(QStringView text, int tab_cells) {
    ParagraphLines counted;
    int cells = 0;
    for (const QChar ch : text) {
        if (ch.unicode() == LINE_SEPARATOR) {
            counted.widest_cells = std::max(counted.widest_cells, cells);
            ++counted.lines;
            cells = 0;
        } else {
            cells += ch.unicode() == u'\t' ? tab_cells : 1;
            counted.right_to_left = counted.right_to_left || may_be_right_to_left(ch.unicode());
        }
    }
    counted.widest_cells = std::max(counted.widest_cells, cells);
    return counted;
}

ColumnWindow visible_column_window(double left, double right, double column_width, int line_columns) {
    const double width = std::max(column_width, 1e-3);
    const double first = std::floor(left / width) - 1;
    const double last = std::ceil(right / width) + 1;
    ColumnWindow window;
    window.first = int(std::clamp(first, 0.0, double(line_columns))) / COLUMN_STEP * COLUMN_STEP;
    const double rounded_last = std::ceil(std::max(last, 0.0) / COLUMN_STEP) * COLUMN_STEP;
    window.last = int(std::clamp(rounded_last, double(window.first), double(line_columns)));
    window.first = std::min(window.first, window.last);
    return window;
}

// A paragraph's text and where each of its lines starts, while it is drawn.
struct MonitorLayout::Paragraph {
    QTextBlock block;
    int block_end = 0; // the document position after the paragraph
    QString text;
    QList<int> line_starts;
    QList<qint8> plain; // per line: 1 plain, 0 not, -1 not known yet
    Qt::LayoutDirection direction = Qt::LeftToRight;
    quint64 used = 0;

    int line_end(int line) const {
        return line + 1 < line_starts.size() ? line_starts.at(line + 1) - 1 : int(text.size());
    }
};

// A line laid out for drawing, whole or in a window of its columns; its
// glyphs are kept while it stays in the cache.
struct MonitorLayout::Row {
    QTextBlock block;
    int block_end = 0; // the document position after the paragraph
    int line = 0;
    int line_start = 0; // the line's first character, as an offset in the paragraph
    int line_length = 0;
    int text_start = 0;  // the layout's first character, as an offset in the paragraph
    int text_length = 0; // its characters, the line separator that ends the line included
    bool cut_at_separator = false;
    bool plain = false;
    double x = 0; // where the layout starts, from the text's left edge
    // A plain row's glyphs and where each goes, spaces left out; its layout
    // is made only when a selection is drawn over it.
    QList<quint32> glyphs;
    QList<QPointF> glyph_positions;
    std::unique_ptr<QTextLayout> layout;
    quint64 used = 0;
};

MonitorLayout::MonitorLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {
    // Without alignment the text edit only adjusts its scroll bars on a
    // resize, instead of having the whole document laid out again.
    setProperty("contentHasAlignment", false);
    _update_metrics();
}

MonitorLayout::~MonitorLayout() = default;

void MonitorLayout::_update_metrics() {
    const QTextDocument* document = this->document();
    _font = document->defaultFont();
    _margin = document->documentMargin();
    _page_width = document->pageSize().width();

    // One line in the font, as the toolkit's layout measures its lines.
    QTextLayout probe(QStringLiteral("0"), _font);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLeadingIncluded(true);
    probe.endLayout();
    _line_height = std::max(1.0, line.height());
    // Where a line with its leading included puts its baseline.
    _baseline = line.ascent() + std::max(0.0, line.leading());

    const QFontMetricsF metrics(_font);
    _cell_width = std::max(1e-3, metrics.horizontalAdvance(QLatin1Char('0')));
    _raw_font = QRawFont::fromFont(_font);
    for (int c = 0; c < 256; ++c) {
        const bool printable = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c != 0xAD);
        const QChar ch{char16_t(c)};
        const QList<quint32> glyph = _raw_font.glyphIndexesForString(QString(ch));
        _glyph_of[c] = glyph.size() == 1 ? glyph.constFirst() : 0;
        _one_cell[c] = printable && _raw_font.supportsCharacter(ch) && glyph.size() == 1 &&
                       metrics.horizontalAdvance(ch) == _cell_width;
    }
    const double tab_stop = document->defaultTextOption().tabStopDistance();
    _tab_cells = std::max(1, int(std::ceil(tab_stop / _cell_width)));
}

void MonitorLayout::documentChanged(int from, int chars_removed, int chars_added) {
    const QTextDocument* document = this->document();
    // The size last told: the document's line count already includes the
    // change, so the size worked out now would be the new one.
    const QSizeF old_size = _told_size;
    const bool metrics_changed = document->defaultFont() != _font || document->documentMargin() != _margin ||
                                 document->pageSize().width() != _page_width;
    if (metrics_changed)
        _update_metrics();
    // Called for the whole text when it is set, or when the font, the page or
    // this layout changes: everything is counted again.
    const bool whole = metrics_changed || (from == 0 && chars_added >= document->characterCount() - 1);
    if (whole || chars_removed > 0)
        _forget_all();
    else
        _forget_from(from);

    if (whole) {
        _widest_px = 0;
        _right_to_left = false;
        _count_lines(0, document->characterCount());
    } else {
        _count_lines(from, from + chars_added);
        if (chars_removed > 0) {
            _widest_px = 0;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                _widest_px = std::max(_widest_px, widest_px_of(block));
        }
    }

    const QSizeF size = documentSize();
    if (size != old_size) {
        _told_size = size;
        emit documentSizeChanged(size);
    }
    const double huge = double(std::numeric_limits<int>::max());
    if (whole || chars_removed > 0 || size.height() < old_size.height()) {
        emit update(QRectF(0, 0, huge, huge));
    } else {
        const double top = _top_of_line(document->findBlock(from).firstLineNumber());
        emit update(QRectF(0, top, huge, huge));
    }
}

void MonitorLayout::_count_lines(int from, int to) {
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const ParagraphLines counted = count_paragraph_lines(block.text(), _tab_cells);
        if (block.lineCount() != counted.lines)
            block.setLineCount(counted.lines);
        // The paragraph's text changed: lines laid out for the editor no longer fit it.
        if (holds_lines(block))
            block.layout()->clearLayout();
        const int widest = int(std::ceil(counted.widest_cells * _cell_width));
        set_block_state(block, widest, false);
        _widest_px = std::max(_widest_px, widest);
        _right_to_left = _right_to_left || counted.right_to_left;
    }
    // Right-to-left text is aligned to the right edge of the page, so the
    // text edit has to tell the layout of every change of its width. Set only
    // when it changes: this runs at every append.
    if (_right_to_left != _told_alignment) {
        _told_alignment = _right_to_left;
        setProperty("contentHasAlignment", _right_to_left);
    }
}

void MonitorLayout::_forget_from(int position) {
    // Where a cached paragraph ended when it was cached still holds for
    // those kept: a change before it would have dropped it.
    std::erase_if(_paragraphs, [&](const std::unique_ptr<Paragraph>& paragraph) {
        if (paragraph->block_end <= position)
            return false;
        _paragraph_chars -= paragraph->text.size();
        return true;
    });
    std::erase_if(_rows, [&](const std::unique_ptr<Row>& row) {
        if (row->block_end <= position)
            return false;
        _row_chars -= row->text_length;
        return true;
    });
}

void MonitorLayout::_forget_all() {
    _paragraphs.clear();
    _paragraph_chars = 0;
    _rows.clear();
    _row_chars = 0;
}

void MonitorLayout::_grow_width(int block_width_px) const {
    if (block_width_px <= _widest_px)
        return;
    _widest_px = block_width_px;
    if (_width_notice_pending)
        return;
    // Found while drawing: the scroll bars learn of it after the paint.
    _width_notice_pending = true;
    auto* self = const_cast<MonitorLayout*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->_width_notice_pending = false;
            self->_told_size = self->documentSize();
            emit self->documentSizeChanged(self->_told_size);
        },
        Qt::QueuedConnection);
}

int MonitorLayout::pageCount() const {
    return 1;
}

QSizeF MonitorLayout::documentSize() const {
    const double width = std::max(_page_width, 2 * _margin + _widest_px);
    return QSizeF(width, 2 * _margin + document()->lineCount() * _line_height);
}

QRectF MonitorLayout::frameBoundingRect(QTextFrame* frame) const {
    return frame == document()->rootFrame() ? QRectF(QPointF(), documentSize()) : QRectF();
}

QTextOption MonitorLayout::_text_option(const QTextBlock& block) const {
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    Qt::Alignment alignment = option.alignment();
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(visual_alignment(direction, alignment));
    option.setTabs(format.tabPositions());
    if (format.nonBreakableLines() || _page_width < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

QTextLayout* MonitorLayout::_laid_out_block(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) {
        layout->setTextOption(_text_option(block));
        layout->setCacheEnabled(false); // lines only: the glyphs go at endLayout
        const double widest = lay_out_lines(*layout, _line_width(), _line_height);
        const int widest_px = std::max(widest_px_of(block), int(std::ceil(widest)));
        set_block_state(block, widest_px, true);
        _grow_width(widest_px);
    }
    layout->setPosition(QPointF(_margin, _top_of_line(block.firstLineNumber())));
    return layout;
}

QRectF MonitorLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid())
        return QRectF();
    const QTextLayout* layout = _laid_out_block(block);
    const double width = std::max(layout->boundingRect().width(), double(widest_px_of(block)));
    return QRectF(layout->position(), QSizeF(width, block.lineCount() * _line_height));
}

int MonitorLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const int lines = document()->lineCount();
    const int row = int(std::floor((point.y() - _margin) / _line_height));
    if (accuracy == Qt::ExactHit && (row < 0 || row >= lines))
        return -1;
    const QTextBlock block = document()->findBlockByLineNumber(std::clamp(row, 0, lines - 1));
    if (!block.isValid())
        return -1;
    const QTextLayout* layout = _laid_out_block(block);
    const QTextLine line =
        layout->lineAt(std::clamp(row - block.firstLineNumber(), 0, layout->lineCount() - 1));
    if (!line.isValid())
        return block.position();
    const double x = point.x() - _margin;
    if (accuracy == Qt::ExactHit && (x < line.x() || x > line.x() + line.naturalTextWidth()))
        return -1;
    return block.position() + line.xToCursor(x);
}

const MonitorLayout::Paragraph& MonitorLayout::_paragraph(const QTextBlock& block) const {
    for (const auto& paragraph : _paragraphs) {
        if (paragraph->block == block) {
            paragraph->used = ++_use_clock;
            return *paragraph;
        }
    }
    const int length = block.length();
    while (!_paragraphs.empty() && (int(_paragraphs.size()) >= MONITOR_CACHED_PARAGRAPHS ||
                                    _paragraph_chars + length > MONITOR_CACHED_PARAGRAPH_CHARS)) {
        auto oldest = std::min_element(_paragraphs.begin(), _paragraphs.end(),
                                       [](const auto& a, const auto& b) { return a->used < b->used; });
        _paragraph_chars -= (*oldest)->text.size();
        _paragraphs.erase(oldest);
    }
    auto paragraph = std::make_unique<Paragraph>();
    paragraph->block = block;
    paragraph->block_end = block.position() + length;
    paragraph->text = block.text();
    _paragraph_chars += paragraph->text.size();
    paragraph->line_starts.append(0);
    for (qsizetype i = 0; i < paragraph->text.size(); ++i)
        if (paragraph->text.at(i).unicode() == LINE_SEPARATOR)
            paragraph->line_starts.append(int(i + 1));
    paragraph->plain.fill(-1, paragraph->line_starts.size());
    paragraph->direction = block.textDirection();
    paragraph->used = ++_use_clock;
    _paragraphs.push_back(std::move(paragraph));
    return *_paragraphs.back();
}

bool MonitorLayout::_plain(const QTextBlock& block, const Paragraph& paragraph, int line) const {
    qint8& known = const_cast<Paragraph&>(paragraph).plain[line];
    if (known >= 0)
        return known;
    const int start = paragraph.line_starts.at(line);
    const int end = paragraph.line_end(line);
    bool plain = paragraph.direction == Qt::LeftToRight;
    for (int i = start; plain && i < end; ++i) {
        const char16_t c = paragraph.text.at(i).unicode();
        plain = c < 256 && _one_cell[c];
    }
    // Every character in the monitor's own font, at its own size.
    for (QTextBlock::iterator it = block.begin(); plain && !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int fragment_start = fragment.position() - block.position();
        if (fragment_start >= end || fragment_start + fragment.length() <= start)
            continue;
        const QTextCharFormat format = fragment.charFormat();
        QFont font = format.font();
        font.setStyleStrategy(_font.styleStrategy());
        // Drawn as bare glyphs in the painter's pen: nothing of its own to draw.
        plain = font == _font && format.verticalAlignment() == QTextCharFormat::AlignNormal &&
                !format.hasProperty(QTextFormat::ForegroundBrush) &&
                !format.hasProperty(QTextFormat::BackgroundBrush) &&
                !format.hasProperty(QTextFormat::TextOutline) &&
                format.underlineStyle() == QTextCharFormat::NoUnderline;
    }
    // Set from the left edge, as glyphs one cell apart.
    plain = plain && (_text_option(block).alignment() & Qt::AlignLeft);
    known = plain ? 1 : 0;
    return plain;
}

std::unique_ptr<QTextLayout> MonitorLayout::_lay_out_row(const QTextBlock& block, const Paragraph& paragraph,
                                                         int text_start, int text_length, bool plain) const {
    auto layout = std::make_unique<QTextLayout>(paragraph.text.mid(text_start, text_length), _font);
    layout->setTextOption(_text_option(block));
    QList<QTextLayout::FormatRange> formats;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(fragment.position() - block.position(), text_start);
        const int to =
            std::min(fragment.position() - block.position() + fragment.length(), text_start + text_length);
        if (to > from)
            formats.append({from - text_start, to - from, fragment.charFormat()});
    }
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    const double widest = lay_out_lines(*layout, _line_width(), _line_height);
    if (!plain) {
        // Its true width, which the count of cells may have put too low.
        const int widest_px = int(std::ceil(widest));
        if (widest_px > widest_px_of(block)) {
            set_block_state(block, widest_px, holds_lines(block));
            _grow_width(widest_px);
        }
    }
    return layout;
}

MonitorLayout::Row& MonitorLayout::_row(const QTextBlock& block, int line, double left, double right) const {
    // A row drawn before is found without the paragraph's text.
    for (const auto& row : _rows) {
        if (row->block != block || row->line != line)
            continue;
        if (row->plain) {
            const ColumnWindow window =
                visible_column_window(left - _margin, right - _margin, _cell_width, row->line_length);
            if (row->text_start != row->line_start + window.first ||
                row->text_start + row->text_length - int(row->cut_at_separator) !=
                    row->line_start + window.last)
                continue;
        }
        row->used = ++_use_clock;
        return *row;
    }
    const Paragraph& paragraph = _paragraph(block);
    // The block's line count and its text agree once every change has been
    // counted; should a paint ever come between them, the last line serves.
    line = std::min(line, int(paragraph.line_starts.size()) - 1);
    const int line_start = paragraph.line_starts.at(line);
    const int line_end = paragraph.line_end(line);
    const bool plain = _plain(block, paragraph, line);
    int start = line_start;
    int end = line_end;
    if (plain) {
        const ColumnWindow window =
            visible_column_window(left - _margin, right - _margin, _cell_width, line_end - line_start);
        start = line_start + window.first;
        end = line_start + window.last;
    }
    while (!_rows.empty() && (int(_rows.size()) >= MONITOR_CACHED_ROWS ||
                              _row_chars + (end - start) > MONITOR_CACHED_ROW_CHARS)) {
        auto oldest = std::min_element(_rows.begin(), _rows.end(),
                                       [](const auto& a, const auto& b) { return a->used < b->used; });
        _row_chars -= (*oldest)->text_length;
        _rows.erase(oldest);
    }
    auto row = std::make_unique<Row>();
    row->block = block;
    row->block_end = paragraph.block_end;
    row->line = line;
    row->line_start = line_start;
    row->line_length = line_end - line_start;
    row->text_start = start;
    // A line that goes on after a separator keeps it, so that a selection
    // across it is drawn as in the whole paragraph.
    row->cut_at_separator = end == line_end && line + 1 < paragraph.line_starts.size();
    row->text_length = end - start + int(row->cut_at_separator);
    row->plain = plain;
    row->x = (start - line_start) * _cell_width;
    if (plain)
        _set_glyphs(*row, paragraph);
    else
        row->layout = _lay_out_row(block, paragraph, start, row->text_length, plain);
    row->used = ++_use_clock;
    _row_chars += row->text_length;
    _rows.push_back(std::move(row));
    return *_rows.back();
}

void MonitorLayout::_set_glyphs(Row& row, const Paragraph& paragraph) const {
    const int count = row.text_length - int(row.cut_at_separator);
    row.glyphs.reserve(count);
    row.glyph_positions.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char16_t c = paragraph.text.at(row.text_start + i).unicode();
        if (c == u' ')
            continue;
        row.glyphs.append(_glyph_of[c]);
        row.glyph_positions.append(QPointF(i * _cell_width, 0));
    }
}

int MonitorLayout::laid_out_rows() const {
    return int(std::count_if(_rows.begin(), _rows.end(), [](const auto& row) { return bool(row->layout); }));
}

const QTextLayout& MonitorLayout::_row_layout(Row& row) const {
    if (!row.layout)
        row.layout = _lay_out_row(row.block, _paragraph(row.block), row.text_start, row.text_length, row.plain);
    return *row.layout;
}

void MonitorLayout::_draw_row(QPainter* painter, const QTextBlock& block, int line, const QRectF& clip,
                              const QList<QTextLayout::FormatRange>& selections,
                              const QList<QTextLayout::FormatRange>& highlights) const {
    Row& row = _row(block, line, clip.left(), clip.right());
    QList<QTextLayout::FormatRange> shown;
    for (const QTextLayout::FormatRange& selection : selections) {
        int start = selection.start - row.text_start;
        int end = selection.start + selection.length - row.text_start;
        if (row.cut_at_separator)
            end = std::min(end, row.text_length);
        start = std::max(start, 0);
        if (end > start && start <= row.text_length)
            shown.append({start, end - start, selection.format});
    }
    const double top = _top_of_line(block.firstLineNumber() + line);
    painter->save();
    // Drawn from the row's top, so that positions stay small numbers however
    // far down the document goes.
    painter->translate(0, top);
    if (!row.plain)
        painter->setClipRect(QRectF(clip.left(), 0, clip.width(), _line_height), Qt::IntersectClip);
    // The highlights' backgrounds, in the row's part of the line: in a plain
    // row every character takes one cell.
    const int row_chars = row.text_length - int(row.cut_at_separator);
    for (const QTextLayout::FormatRange& highlight : highlights) {
        const int start = std::max(highlight.start - row.text_start, 0);
        const int end = std::min(highlight.start + highlight.length - row.text_start, row_chars);
        if (end <= start)
            continue;
        double left = start * _cell_width;
        double right = end * _cell_width;
        if (!row.plain) {
            const QTextLine text_line = _row_layout(row).lineAt(0);
            if (!text_line.isValid())
                continue;
            left = text_line.cursorToX(start);
            right = text_line.cursorToX(end);
        }
        painter->fillRect(
            QRectF(_margin + row.x + std::min(left, right), 0, std::abs(right - left), _line_height),
            highlight.format.background());
    }
    if (row.plain && shown.isEmpty()) {
        // No layout to make or keep: the same glyphs, at the same places.
        if (!row.glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(_raw_font);
            run.setRawData(row.glyphs.constData(), row.glyph_positions.constData(), int(row.glyphs.size()));
            painter->drawGlyphRun(QPointF(_margin + row.x, _baseline), run);
        }
    } else {
        _row_layout(row).draw(painter, QPointF(_margin + row.x, 0), shown);
    }
    painter->restore();
}

void MonitorLayout::draw(QPainter* painter, const PaintContext& context) {
    const QTextDocument* document = this->document();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(), documentSize());
    const int lines = document->lineCount();
    const int first = std::max(0, int(std::floor((clip.top() - _margin) / _line_height)));
    const int last = std::min(lines - 1, int(std::floor((clip.bottom() - _margin) / _line_height)));
    if (first > last)
        return;
    const int cursor_width = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;

    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block = document->findBlockByLineNumber(first);
         block.isValid() && block.firstLineNumber() <= last; block = block.next()) {
        const int block_line = block.firstLineNumber();
        const int position = block.position();
        const int length = block.length();
        // In the paragraph's own offsets: the selections, and the highlights under them.
        const auto in_paragraph = [position, length](const QList<Selection>& list) {
            QList<QTextLayout::FormatRange> ranges;
            for (const Selection& selection : list) {
                const int start = selection.cursor.selectionStart() - position;
                const int end = selection.cursor.selectionEnd() - position;
                if (start < length && end > 0 && end > start)
                    ranges.append({start, end - start, selection.format});
            }
            return ranges;
        };
        const QList<QTextLayout::FormatRange> selections = in_paragraph(context.selections);
        const QList<QTextLayout::FormatRange> highlights = in_paragraph(_highlights);
        const int from = std::max(0, first - block_line);
        const int to = std::min(block.lineCount() - 1, last - block_line);
        for (int line = from; line <= to; ++line)
            _draw_row(painter, block, line, clip, selections, highlights);
        if (context.cursorPosition >= position && context.cursorPosition < position + length)
            _laid_out_block(block)->drawCursor(painter, QPointF(), context.cursorPosition - position,
                                               cursor_width);
    }
    painter->restore();
}

} // namespace kivo
