#pragma once

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTextBlock>

#include <array>
#include <memory>
#include <vector>

class QTextLayout;

namespace kivo {

// What the layout keeps of a paragraph's text: its lines (the monitor keeps
// the lines of one received piece in one paragraph, split by line
// separators) and the widest of them, counted in character cells.
struct ParagraphLines {
    int lines = 1;
    int widest_cells = 0;
    bool right_to_left = false; // whether it may hold right-to-left text
};
// A tab counts as tab_cells, a character of a UTF-16 surrogate pair as one
// cell each (an emoji is about two cells wide), every other character as one.
ParagraphLines count_paragraph_lines(QStringView text, int tab_cells);

// The columns [first, last) of a line of plain text to lay out so that the
// pixels [left, right) of it are drawn, for columns column_width wide: the
// visible ones and at least one more on each side, in steps of
// COLUMN_STEP so that a little scrolling reuses the same layout.
struct ColumnWindow {
    int first = 0;
    int last = 0;
};
inline constexpr int COLUMN_STEP = 64;
ColumnWindow visible_column_window(double left, double right, double column_width, int line_columns);

// The monitor's document layout: a pane without wrapping, in one monospace
// font, whose every line is equally tall. The toolkit's own layout lays out
// every paragraph as it goes in and again after every drop of old lines, and
// reshapes and draws each visible line whole, also the nine tenths of a long
// hex line outside the view. This one
// - works the document's size out from its line counts (kept in the blocks),
// - lays a line out only when it is drawn, keeping the result and its glyphs
//   in a small cache,
// - draws a line of plain text (characters that all take one cell of the
//   font) from its visible columns only, as glyphs set one cell apart,
//   without a text layout unless part of it is selected; a line that needs
//   shaping or another font is laid out whole, as the toolkit does,
// - lays a paragraph out whole only for the editor's own use (cursor moves,
//   cursor and selection rectangles, hit tests), keeping its lines but not
//   its glyphs.
// Each line is drawn within its own row: a glyph taller than the line (an
// emoji from a fallback font) is cut at the row's edges rather than drawn
// over the next row.
class MonitorLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit MonitorLayout(QTextDocument* document);
    ~MonitorLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Height of every line, in pixels.
    double line_height() const { return _line_height; }
    // Lines laid out and kept for drawing just now (for tests).
    int cached_rows() const { return int(_rows.size()); }
    // Of those, the ones that needed a text layout (for tests).
    int laid_out_rows() const;
    // Ranges whose background is filled with their format's background under
    // the text, as the find bar's matches are; the caller repaints. Set here
    // rather than as the text edit's extra selections, which would have each
    // one measured (its paragraph laid out whole) at every change, and filled
    // as plain rectangles: drawn as selections, each would have its row's
    // text drawn again, and a screen of HEX lines can hold thousands of them.
    void set_highlights(const QList<Selection>& highlights) { _highlights = highlights; }
    const QList<Selection>& highlights() const { return _highlights; }

protected:
    void documentChanged(int from, int chars_removed, int chars_added) override;

private:
    struct Row;
    struct Paragraph;

    void _update_metrics();
    void _count_lines(int from, int to);
    void _forget_from(int position);
    void _forget_all();
    void _grow_width(int block_width_px) const;
    double _top_of_line(int line) const { return _margin + line * _line_height; }
    // The width the toolkit's layout gives each line: the page's less its
    // margins, which without wrapping is below zero (the line then takes
    // its own width, and aligns as text without a width does).
    double _line_width() const { return std::max(0.0, _page_width) - 2 * _margin; }
    QTextOption _text_option(const QTextBlock& block) const;
    const Paragraph& _paragraph(const QTextBlock& block) const;
    bool _plain(const QTextBlock& block, const Paragraph& paragraph, int line) const;
    Row& _row(const QTextBlock& block, int line, double left, double right) const;
    const QTextLayout& _row_layout(Row& row) const;
    void _set_glyphs(Row& row, const Paragraph& paragraph) const;
    std::unique_ptr<QTextLayout> _lay_out_row(const QTextBlock& block, const Paragraph& paragraph,
                                              int text_start, int text_length, bool plain) const;
    QTextLayout* _laid_out_block(const QTextBlock& block) const;
    void _draw_row(QPainter* painter, const QTextBlock& block, int line, const QRectF& clip,
                   const QList<QTextLayout::FormatRange>& selections,
                   const QList<QTextLayout::FormatRange>& highlights) const;

    QList<Selection> _highlights;
    QFont _font;
    double _margin = 4;
    double _line_height = 1;
    double _cell_width = 1;
    double _page_width = -1;
    int _tab_cells = 8;
    bool _right_to_left = false;
    // What the text edit was last told of it (its "contentHasAlignment").
    bool _told_alignment = false;
    // Whether a Latin-1 character takes exactly one cell of the font, and
    // its glyph there; where the baseline of a row lies below its top.
    std::array<bool, 256> _one_cell{};
    std::array<quint32, 256> _glyph_of{};
    QRawFont _raw_font;
    double _baseline = 0;
    mutable int _widest_px = 0;
    mutable bool _width_notice_pending = false;
    mutable QSizeF _told_size;

    // The cache: a few paragraphs' texts and line starts, and the rows
    // drawn last, with their glyphs. Both are small and bounded.
    mutable std::vector<std::unique_ptr<Paragraph>> _paragraphs;
    mutable qint64 _paragraph_chars = 0;
    mutable std::vector<std::unique_ptr<Row>> _rows;
    mutable qint64 _row_chars = 0;
    mutable quint64 _use_clock = 0;
};

// How many rows and characters the row cache keeps at most, and how many
// paragraphs' texts: a screenful of hex lines (a paragraph each) and more.
inline constexpr int MONITOR_CACHED_ROWS = 256;
inline constexpr qint64 MONITOR_CACHED_ROW_CHARS = 512 * 1024;
inline constexpr int MONITOR_CACHED_PARAGRAPHS = 128;
inline constexpr qint64 MONITOR_CACHED_PARAGRAPH_CHARS = 1024 * 1024;

} // namespace kivo
