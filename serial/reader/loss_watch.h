#pragma once

#include "serial/serial_port.h"

#include <QString>

#include <optional>

namespace kivo {

// The warning line for bytes the port reported lost.
QString loss_warning_line(const ReceiveLoss& lost);

// Turns the driver's running count of lost received bytes into one warning
// line per burst of loss. A burst runs while each look finds the count grown;
// its line comes at the first look that finds no more, or at finish().
// A port that cannot tell (no count) never gives a line.
class LossWatch {
public:
    // A new port: the first count it gives is the base, not a loss.
    void reset();
    // One look at the port's count; the line of a burst that has just ended.
    std::optional<QString> look(const std::optional<ReceiveLoss>& count);
    // The line of a burst still running (the port is closing), then reset.
    std::optional<QString> finish();

private:
    std::optional<ReceiveLoss> _last;
    ReceiveLoss _burst;
};

} // namespace kivo
