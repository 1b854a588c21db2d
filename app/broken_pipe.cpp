/*
 * Sets SIGPIPE to ignored for the whole process; on Windows the function does nothing.
 */
#include "app/broken_pipe.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace kivo {

void ignore_broken_pipe_signal() {
#ifndef Q_OS_WIN
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

} // namespace kivo
