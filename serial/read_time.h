#pragma once

#include <QtGlobal>

namespace kivo {

// When part of what a read of the port gave out came off the line: the bytes
// from `offset` on (up to the next ReadTime's offset) were read at `epoch_us`,
// microseconds since the epoch on the system clock.
struct ReadTime {
    qint64 offset = 0;
    qint64 epoch_us = 0;

    bool operator==(const ReadTime&) const = default;
};

} // namespace kivo
