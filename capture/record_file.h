#pragma once

#include "app/clocks.h"

#include <QFile>
#include <QString>

#include <memory>

namespace kivo {

// The folder of a recording started at ts: {record_dir}/{year}-{month}/{day}.
QString record_folder_path(const QString& record_dir, const LocalTimestamp& ts);
// The file name of a recording started at ts: "{hh}-{mm}-{ss}.txt", or, for the
// n-th recording that would take the same name (n >= 2), "{hh}-{mm}-{ss}-{n}.txt".
QString record_file_name(const LocalTimestamp& ts, int n = 1);
// The full path of the first choice of name.
QString record_file_path(const QString& record_dir, const LocalTimestamp& ts);

// A record file just created, or why it could not be.
struct RecordFileOpen {
    std::unique_ptr<QFile> file; // open for writing; null on failure
    QString path;                // the file's path (the intended one on failure)
    QString error;               // the reason, when file is null
};

// Creates the folders and a new record file for a recording started at ts.
// An existing file of that name is never opened again: the next free name
// beside it is taken. The file is opened as text (each LF written as the
// platform's line ending) and unbuffered, so every write reaches the system at once.
RecordFileOpen open_record_file(const QString& record_dir, const LocalTimestamp& ts);

// Writes one piece as UTF-8 and flushes it to the system; false on failure,
// with the reason in the file's errorString(). A failed write skips the flush.
bool write_record_piece(QFile& file, const QString& text);

} // namespace kivo
