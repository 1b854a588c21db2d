/* Lets a serial program that insists on reading its modem lines run on a
 * pseudo-terminal, which has none: TIOCMGET and friends answer as a line
 * with DTR, RTS, CTS, DSR and DCD up instead of failing with ENOTTY. Loaded
 * with LD_PRELOAD into the peers the user-side benchmark compares with; the
 * monitor itself never needs it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

int ioctl(int fd, unsigned long request, ...) {
    static int (*real_ioctl)(int, unsigned long, ...);
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!real_ioctl)
        real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    const int result = real_ioctl(fd, request, arg);
    const int modem_request = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS ||
                              request == TIOCMBIC;
    if (result < 0 && errno == ENOTTY && modem_request) {
        if (request == TIOCMGET && arg)
            *(int*)arg = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
        errno = 0;
        return 0;
    }
    return result;
}
