#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kivo {

// The outcome of writing an export file; error holds the system's reason.
struct SaveResult {
    bool ok = false;
    QString error;
};

// How long an export waits for a pipe or device that has stopped taking data
// before it gives up. A reader that takes anything at all starts the wait
// afresh, so a slow reader is served to the end; one that reads nothing holds
// the export only this long. Five seconds is far longer than any reader that
// is working needs, and short enough that the user is not left wondering.
inline constexpr int EXPORT_STALL_MS = 5000;

// How an export waits on a target that is not taking data.
struct ExportWait {
    // The longest time without a byte taken before the export gives up.
    int stall_ms = EXPORT_STALL_MS;
    // Waits at most milliseconds for the descriptor to take data again. Empty: a plain
    // wait that holds the caller; a window passes one that keeps its event loop running.
    std::function<void(int descriptor, int milliseconds)> wait_writable;
};

// Waits at most milliseconds for descriptor to take data again, running the event loop
// meanwhile: timers fire and windows repaint, while clicks and keys wait until the
// export is over, so that none starts a second export inside the first.
void wait_writable_answering(int descriptor, int milliseconds);

// Writes bytes to path as the whole new content of the file. A regular file
// (or a new one) is replaced only once every byte has been written, so a failed
// export leaves an earlier file of that name as it was. A target that exists
// and is not a regular file (a device, a FIFO) is written directly, never
// replaced; when it takes no data for wait.stall_ms the export fails.
SaveResult write_export_file(const QString& path, const QByteArray& bytes, const ExportWait& wait = {});

} // namespace kivo
