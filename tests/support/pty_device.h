#pragma once

#include <QByteArray>
#include <QString>

namespace kivo::test {

// A pseudo-terminal standing in for a serial device: the test holds the master
// side as the device, the code under test opens the slave by its path. Both
// sides are raw, so bytes pass unchanged in both directions.
class PtyDevice {
public:
    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool is_open() const { return master_ >= 0; }
    // The device's side, non-blocking, and the test's own descriptor of the
    // line (for looking at what waits in it).
    int master_fd() const { return master_; }
    int slave_fd() const { return slave_; }
    // The path that opens the port, e.g. /dev/pts/3.
    QString slave_path() const { return slave_path_; }

    // The device sends: all of bytes, or false.
    bool write(const QByteArray& bytes);
    // The device sends what the line takes now, without waiting; how much.
    qsizetype write_available(const QByteArray& bytes);
    // What the device has received: waits up to timeout_ms for at least
    // `expected` bytes (any at all when expected <= 0) and returns what came.
    QByteArray read(int timeout_ms, qsizetype expected = -1);
    // Bytes the device sent that still wait in the line, read by nobody yet.
    int waiting_in_line() const;
    // The device vanishes: the slave side is hung up.
    void close_master();

private:
    int master_ = -1;
    // Held so that the slave side exists even while the code has it closed.
    int slave_ = -1;
    QString slave_path_;
};

} // namespace kivo::test
