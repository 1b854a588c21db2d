#pragma once

#include <QString>

#include <functional>

namespace kivo::test {

// The outcome of a function run in a forked child.
struct ChildResult {
    bool exited = false; // ended normally (not by a signal)
    int status = -1;     // exit status when exited
    QString output;      // what the child reported as text
};

// Runs body in a forked child process with a file-size limit of limit_bytes
// (SIGXFSZ ignored, so writes fail with EFBIG instead of killing it). The text
// body returns is handed back; the child's exit status is 0.
ChildResult run_with_file_size_limit(long limit_bytes, const std::function<QString()>& body);

} // namespace kivo::test
