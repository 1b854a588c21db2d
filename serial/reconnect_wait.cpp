/*
 * Keeps the state of one wait; the port name outlives end.
 */
#include "serial/reconnect_wait.h"

namespace kivo {

void ReconnectWait::start(const QString& port) {
    _waiting = true;
    _port = port;
    _reported.clear();
}

bool ReconnectWait::end() {
    // Taken before the reset, so ending twice returns false the second time and nothing is logged
    // again.
    const bool was_waiting = _waiting;
    _waiting = false;
    _reported.clear();
    return was_waiting;
}

bool ReconnectWait::first_time(const QString& error) {
    if (_reported.contains(error))
        return false;
    _reported.insert(error);
    return true;
}

} // namespace kivo
