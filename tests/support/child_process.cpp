/*
 * Runs a function in a forked child whose files cannot grow past a limit, and brings the text it
 * returns back through a pipe. The parent reads to end of file before it waits for the child,
 * since a text larger than the pipe holds would otherwise block both.
 */
#include "support/child_process.h"

#include <QByteArray>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kivo::test {

ChildResult run_with_file_size_limit(long limit_bytes, const std::function<QString()>& body) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        const QByteArray text = body().toUtf8();
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.constData() + done, text.size() - done);
            if (n <= 0)
                _exit(4);
            done += n;
        }
        // Not exit(): that would run the exit handlers inherited from the parent and flush its
        // copied stdio buffers.
        _exit(0);
    }
    // The parent's own write end has to go, or the read loop would never meet end of file.
    close(fds[1]);
    QByteArray output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.output = QString::fromUtf8(output);
    return result;
}

} // namespace kivo::test
