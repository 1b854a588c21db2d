#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kivo {

// How a run of planned text ends in the monitor's document.
enum class RunEnd {
    None,      // the next run, or the next append, goes on in the same paragraph
    LineBreak, // a paragraph break that reads back as a line feed
    Fold,      // a paragraph break that reads back as nothing: a long line goes on
};

// One insertion into the monitor's document: text without paragraph breaks
// (its inner line breaks are line separators, U+2028), then how it ends.
struct MonitorRun {
    QString text;
    RunEnd end = RunEnd::None;

    bool operator==(const MonitorRun&) const = default;
};

// The open line, the one appends extend, is folded into a new paragraph once
// it holds this many characters. The toolkit lays a paragraph out anew at
// every change, so without the fold a device that never sends a line break
// would make every append cost more than the one before (0.4 ms per KB of
// line, measured); at this length an append costs well under a millisecond
// and a folded line is still far wider than any screen.
inline constexpr qsizetype MONITOR_FOLD_CHARS = 1024;

// Plans how text goes in at the end of the monitor, whose open line already
// holds open_line_chars characters. Every line break of the text (LF, CR LF,
// lone CR, U+2028, U+2029 and the toolkit's frame marks U+FDD0/U+FDD1, read
// as a plain text edit reads them) but the last becomes a line separator, so
// that the lines of one piece share a paragraph: that costs the document far
// less memory than a paragraph per line. The last break is a real paragraph
// break, so the next append starts a fresh paragraph. A line that is still
// open after the append is folded every MONITOR_FOLD_CHARS characters, never
// inside a character or a cluster of combining marks.
QList<MonitorRun> plan_monitor_insert(const QString& text, qsizetype open_line_chars);

// Whether text looks exactly the same when the toolkit skips text shaping:
// only printable ASCII, Latin-1 letters and signs, precomposed Hangul, tabs
// and line breaks. Anything else (combining marks, emoji sequences, joined
// scripts) needs shaping to be shown as it was sent.
bool renders_without_shaping(const QString& text);

// Number of line breaks in text, in the forms plan_monitor_insert reads.
qsizetype count_line_breaks(const QString& text);

// text cut after every max_lines line breaks; whole when it has no more.
QStringList split_after_lines(const QString& text, qsizetype max_lines);

} // namespace kivo
