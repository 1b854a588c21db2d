#pragma once

#include "serial/serial_port.h"

#include <QByteArrayList>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kivo::test {

// What a FakePort was asked to do, and how it should answer. Shared with the
// test so that it outlives the port, which the window may destroy at any time.
struct FakePortRecord {
    // Every call, in order, by operation name ("open", "set_dtr", …); the
    // destructor adds "destroyed".
    QStringList calls;
    QString opened_name;
    qint32 opened_baud = 0;
    QList<bool> dtr;
    QList<bool> rts;
    QList<qint32> baud_rates;
    QList<int> data_bits;
    QList<Parity> parities;
    QList<StopBits> stop_bits;
    QByteArrayList writes;
    // Every read buffer limit the window set, in order (not among the calls).
    QList<qint64> read_buffer_limits;
    // The limit each flush was given, in milliseconds.
    QList<qint64> flush_limits;
    bool open = false;
    bool destroyed = false;

    // Bytes the device has sent and the port has not given out yet.
    QByteArray incoming;
    // When parts of them were read off the line (offsets into incoming), for
    // read_timed; none: the port cannot tell.
    QList<ReadTime> incoming_times;
    // Operations told to fail, by operation name, with the error text to give.
    QHash<QString, QString> failures;
    // A line that has stopped taking data: every flush waits out its limit
    // (without the wait) and fails as a real port does then.
    bool flush_never_ends = false;
    // Refuse line formats as a driver that checks data and stop bits together
    // does, with its error text; the format in force is tracked from open on.
    bool strict_line_format = false;
    int format_data_bits = 8;
    Parity format_parity = Parity::None;
    StopBits format_stop_bits = StopBits::One;
    // What the driver reports lost so far; empty: it cannot tell.
    std::optional<ReceiveLoss> loss;
    // The modem lines as the driver reports them, DTR and RTS following every
    // set that succeeds; empty: it cannot tell (not among the calls).
    std::optional<ModemLines> modem;
    // How often the modem lines were read.
    int modem_reads = 0;
    // Called at the start of every operation, after it is recorded.
    std::function<void(const QString& operation)> on_call;

    void fail(const QString& operation, const QString& error_text) { failures.insert(operation, error_text); }
    // The device sends bytes that the line gives the port at epoch_us.
    void arrive(const QByteArray& bytes, qint64 epoch_us) {
        incoming_times.append({incoming.size(), epoch_us});
        incoming += bytes;
    }
    void succeed(const QString& operation) { failures.remove(operation); }
    int count(const QString& operation) const { return int(calls.count(operation)); }
};

// A serial port that records what it is asked to do and can be told to fail
// any operation: for the faults a pseudo-terminal cannot produce.
class FakePort final : public SerialPort {
public:
    explicit FakePort(std::shared_ptr<FakePortRecord> record) : record_(std::move(record)) {}
    ~FakePort() override;

    bool open(const QString& name, qint32 baud) override;
    bool set_dtr(bool asserted) override;
    bool set_rts(bool asserted) override;
    bool discard_input() override;
    std::optional<qint64> bytes_waiting() override;
    std::optional<QByteArray> read(qint64 max_bytes) override;
    std::optional<QByteArray> read_timed(qint64 max_bytes, QList<ReadTime>& times) override;
    std::optional<qint64> write(const QByteArray& bytes) override;
    bool flush(qint64 timeout_ms) override;
    void close() override;
    void set_read_buffer_limit(qint64 bytes) override { record_->read_buffer_limits.append(bytes); }
    std::optional<ReceiveLoss> receive_loss() override { return record_->loss; }
    bool set_baud_rate(qint32 baud) override;
    bool set_data_bits(int bits) override;
    bool set_parity(Parity parity) override;
    bool set_stop_bits(StopBits stop_bits) override;
    std::optional<ModemLines> modem_lines() override {
        ++record_->modem_reads;
        return record_->modem;
    }
    QString error() const override { return error_; }

private:
    // Records the call; false (with error() set) if it is told to fail.
    bool enter(const QString& operation);
    // Whether a strict driver takes these data and stop bits together; if
    // not, error() is set.
    bool strict_driver_takes(int data_bits, StopBits stop_bits);

    std::shared_ptr<FakePortRecord> record_;
    QString error_;
};

// A port factory that makes FakePorts sharing one record.
PortFactory fake_port_factory(const std::shared_ptr<FakePortRecord>& record);

} // namespace kivo::test
