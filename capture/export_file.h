#pragma once

#include <QByteArray>
#include <QString>

namespace kivo {

// The outcome of writing an export file; error holds the system's reason.
struct SaveResult {
    bool ok = false;
    QString error;
};

// Writes bytes to path as the whole new content of the file. A regular file
// (or a new one) is replaced only once every byte has been written, so a failed
// export leaves an earlier file of that name as it was. A target that exists
// and is not a regular file (a device, a FIFO) is written directly, never replaced.
SaveResult write_export_file(const QString& path, const QByteArray& bytes);

} // namespace kivo
