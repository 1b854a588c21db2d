#include "widgets/read_only_accessible_text.h"

#include <algorithm>

namespace kivo {

void ReadOnlyAccessibleText::selection(int, int* start_offset, int* end_offset) const {
    *start_offset = 0;
    *end_offset = 0;
}

QString ReadOnlyAccessibleText::text(int start_offset, int end_offset) const {
    const QString shown = shown_text();
    // A reader may ask past either end, or with -1 for the end.
    const qsizetype start = std::clamp<qsizetype>(start_offset, 0, shown.size());
    const qsizetype end =
        end_offset < 0 ? shown.size() : std::clamp<qsizetype>(end_offset, start, shown.size());
    return shown.mid(start, end - start);
}

int ReadOnlyAccessibleText::characterCount() const {
    return static_cast<int>(shown_text().size());
}

QString ReadOnlyAccessibleText::attributes(int, int* start_offset, int* end_offset) const {
    // One run without attributes covers the whole text.
    *start_offset = 0;
    *end_offset = characterCount();
    return {};
}

} // namespace kivo
