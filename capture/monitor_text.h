#pragma once

#include <QString>

namespace kivo {

// The form in which a piece of text goes into the monitor's document. Every
// line break of the piece but its last becomes a line separator (U+2028):
// the piece's lines then share one paragraph, which costs the document far
// less memory than a paragraph per line, while the plain text read back
// (copy, export) still has a line feed at each of them.
QString monitor_insert_text(const QString& text);

} // namespace kivo
