#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pthread.h>
#else
#include <mutex>
#endif

namespace kivo {

// A lock whose holder runs at the priority of the highest thread waiting for
// it. The port's reader runs at real-time priority where it may; if it had to
// wait for a window thread that holds the lock and is itself waiting for a
// core, it would wait for that thread's whole time slice (milliseconds) while
// the line fills. Satisfies Lockable, for std::condition_variable_any.
class PiMutex {
public:
    PiMutex();
    ~PiMutex();
    PiMutex(const PiMutex&) = delete;
    PiMutex& operator=(const PiMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
#ifdef Q_OS_UNIX
    pthread_mutex_t _mutex;
#else
    std::mutex _mutex;
#endif
};

} // namespace kivo
