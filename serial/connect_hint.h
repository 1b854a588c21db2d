#pragma once

#include <QString>

namespace kivo {

// What to tell the user after a failed open, beyond the library's own text.
// On Linux a port the user may not open almost always means that the user is
// not in the dialout group, which owns the serial devices; the hint says how to
// join it. Any other failure gets no hint (empty text).
QString connect_failure_hint(const QString& error);

} // namespace kivo
