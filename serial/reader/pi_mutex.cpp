/*
 * Locking passes straight through to a pthread mutex on Unix, set up by hand because std::mutex
 * takes no protocol attribute, and to std::mutex elsewhere.
 */
#include "serial/reader/pi_mutex.h"

namespace kivo {

#ifdef Q_OS_UNIX
PiMutex::PiMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Where the system has no priority inheritance this stays a plain lock.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&_mutex, &attributes);
    // The initialised mutex no longer depends on the attributes.
    pthread_mutexattr_destroy(&attributes);
}

PiMutex::~PiMutex() {
    // No thread may still hold the lock here.
    pthread_mutex_destroy(&_mutex);
}

void PiMutex::lock() {
    pthread_mutex_lock(&_mutex);
}

void PiMutex::unlock() {
    pthread_mutex_unlock(&_mutex);
}

bool PiMutex::try_lock() {
    // A held lock gives EBUSY at once, hence false.
    return pthread_mutex_trylock(&_mutex) == 0;
}
#else
PiMutex::PiMutex() = default;
PiMutex::~PiMutex() = default;

void PiMutex::lock() {
    _mutex.lock();
}

void PiMutex::unlock() {
    _mutex.unlock();
}

bool PiMutex::try_lock() {
    return _mutex.try_lock();
}
#endif

} // namespace kivo
