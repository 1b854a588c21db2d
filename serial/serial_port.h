#pragma once

#include "serial/read_time.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kivo {

enum class Parity { None, Even, Odd };
enum class StopBits { One, OneAndHalf, Two };

// What the driver reports lost on receive since the port opened: bytes it
// counted, and reports of a loss that came without a count.
struct ReceiveLoss {
    qint64 bytes = 0;
    qint64 uncounted = 0;
    bool operator==(const ReceiveLoss&) const = default;
};

// The modem lines as the driver sees them: the two the port drives (DTR,
// RTS) and the four the device drives.
struct ModemLines {
    bool dtr = false;
    bool rts = false;
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;
    bool operator==(const ModemLines&) const = default;
};

// The serial port as the window sees it: the few operations it needs, each of
// which can fail. After a failed operation error() holds the reason. The
// production implementation sits on Qt SerialPort; tests substitute a fake.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens by name with the baud rate, read time-out 0.05 s, write time-out
    // 0.2 s, and RTS/CTS and DSR/DTR flow control off.
    virtual bool open(const QString& name, qint32 baud) = 0;
    virtual bool set_dtr(bool asserted) = 0;
    virtual bool set_rts(bool asserted) = 0;
    // Drops bytes received but not yet read.
    virtual bool discard_input() = 0;
    // The number of bytes waiting; empty on failure (a vanished device).
    virtual std::optional<qint64> bytes_waiting() = 0;
    // Reads at most max_bytes without waiting for more; empty on failure.
    virtual std::optional<QByteArray> read(qint64 max_bytes) = 0;
    // The same read, with when its bytes came off the line: times gets a
    // ReadTime for each part of them that one read of the line brought, the
    // first at offset 0. A port that cannot tell leaves times empty, and the
    // caller takes the time of this call instead.
    virtual std::optional<QByteArray> read_timed(qint64 max_bytes, QList<ReadTime>& times) {
        Q_UNUSED(times);
        return read(max_bytes);
    }
    // Writes within the 0.2 s write time-out; the count written, or empty on failure.
    virtual std::optional<qint64> write(const QByteArray& bytes) = 0;
    // Waits until the written bytes have left the port, for at most timeout_ms.
    // When that passes first it fails with "Operation timed out" and drops
    // what is still queued, so that a failed send does not trickle out later.
    virtual bool flush(qint64 timeout_ms) = 0;
    virtual void close() = 0;
    // How much received data the port may hold for the reader; past it the
    // port stops taking data from the system, and a device with flow control waits.
    virtual void set_read_buffer_limit(qint64 bytes) = 0;
    // What the driver reports lost on receive so far; empty when it cannot tell.
    virtual std::optional<ReceiveLoss> receive_loss() = 0;
    virtual bool set_baud_rate(qint32 baud) = 0;
    virtual bool set_data_bits(int bits) = 0;
    virtual bool set_parity(Parity parity) = 0;
    virtual bool set_stop_bits(StopBits stop_bits) = 0;
    // The modem lines now; empty where the port cannot tell (a pseudo-terminal
    // cannot). Leaves error() as it was.
    virtual std::optional<ModemLines> modem_lines() { return std::nullopt; }

    virtual QString error() const = 0;
};

// Makes a new, unopened port.
using PortFactory = std::function<std::unique_ptr<SerialPort>()>;
// Enumerates port names in the library's order; empty optional on failure.
using PortLister = std::function<std::optional<QStringList>()>;

} // namespace kivo
