/*
 * Plays a serial port from a record shared with the test. The operations here pass through
 * enter(), which logs the call and decides whether it fails, and then move bytes or settings
 * between the caller and the record. The error text stays in the port itself, while the rest lives
 * in the record, where the test can inspect it after the port is gone.
 */
#include "support/fake_port.h"

namespace kivo::test {

FakePort::~FakePort() {
    record_->calls.append(QStringLiteral("destroyed"));
    record_->destroyed = true;
    record_->open = false;
}

// The hook runs before the failures are looked up, so a test can add or lift a failure for the
// very call in progress. A success leaves the text of an earlier error in place.
bool FakePort::enter(const QString& operation) {
    record_->calls.append(operation);
    if (record_->on_call)
        record_->on_call(operation);
    const auto failure = record_->failures.constFind(operation);
    if (failure == record_->failures.constEnd())
        return true;
    error_ = *failure;
    return false;
}

bool FakePort::open(const QString& name, qint32 baud) {
    record_->opened_name = name;
    record_->opened_baud = baud;
    if (!enter(QStringLiteral("open")))
        return false;
    record_->open = true;
    record_->format_data_bits = 8;
    record_->format_parity = Parity::None;
    record_->format_stop_bits = StopBits::One;
    return true;
}

// The requested level is logged even when the call is then refused; the modem lines follow only a
// success.
bool FakePort::set_dtr(bool asserted) {
    record_->dtr.append(asserted);
    if (!enter(QStringLiteral("set_dtr")))
        return false;
    if (record_->modem)
        record_->modem->dtr = asserted;
    return true;
}

bool FakePort::set_rts(bool asserted) {
    record_->rts.append(asserted);
    if (!enter(QStringLiteral("set_rts")))
        return false;
    if (record_->modem)
        record_->modem->rts = asserted;
    return true;
}

bool FakePort::discard_input() {
    if (!enter(QStringLiteral("discard_input")))
        return false;
    record_->incoming.clear();
    record_->incoming_times.clear();
    return true;
}

std::optional<qint64> FakePort::bytes_waiting() {
    if (!enter(QStringLiteral("bytes_waiting")))
        return std::nullopt;
    return record_->incoming.size();
}

std::optional<QByteArray> FakePort::read(qint64 max_bytes) {
    if (!enter(QStringLiteral("read")))
        return std::nullopt;
    QByteArray chunk = record_->incoming.left(max_bytes);
    record_->incoming.remove(0, chunk.size());
    return chunk;
}

std::optional<QByteArray> FakePort::read_timed(qint64 max_bytes, QList<ReadTime>& times) {
    const std::optional<QByteArray> chunk = read(max_bytes);
    if (!chunk)
        return chunk;
    // Offsets count from the start of the waiting bytes, so those kept are moved down by what was
    // taken. With 10 bytes timed at offsets 0 and 6, a read of 4 returns the first time and leaves
    // the second at 2; the first is then put back at 0 for the 2 bytes that are still its own.
    const qint64 taken = chunk->size();
    QList<ReadTime> left;
    for (const ReadTime& time : std::as_const(record_->incoming_times)) {
        if (time.offset < taken)
            times.append(time);
        else
            left.append({time.offset - taken, time.epoch_us});
    }
    // A part that goes on past this read keeps its time for the next.
    if (!times.isEmpty() && !record_->incoming.isEmpty() && (left.isEmpty() || left.first().offset > 0))
        left.prepend({0, times.last().epoch_us});
    record_->incoming_times = left;
    return chunk;
}

std::optional<qint64> FakePort::write(const QByteArray& bytes) {
    if (!enter(QStringLiteral("write")))
        return std::nullopt;
    record_->writes.append(bytes);
    return bytes.size();
}

bool FakePort::flush(qint64 timeout_ms) {
    record_->flush_limits.append(timeout_ms);
    if (!enter(QStringLiteral("flush")))
        return false;
    if (record_->flush_never_ends) {
        error_ = QStringLiteral("Operation timed out");
        return false;
    }
    return true;
}

// The port counts as closed even when close is told to fail; only the error text shows it.
void FakePort::close() {
    enter(QStringLiteral("close"));
    record_->open = false;
}

bool FakePort::set_baud_rate(qint32 baud) {
    if (!enter(QStringLiteral("set_baud_rate")))
        return false;
    record_->baud_rates.append(baud);
    return true;
}

// The Windows serial driver's rule: 1.5 stop bits only with 5 data bits,
// 2 stop bits never with 5.
bool FakePort::strict_driver_takes(int data_bits, StopBits stop_bits) {
    if (!record_->strict_line_format)
        return true;
    const bool five = data_bits == 5;
    if ((stop_bits == StopBits::OneAndHalf && !five) || (stop_bits == StopBits::Two && five)) {
        error_ = QStringLiteral("The parameter is incorrect.");
        return false;
    }
    return true;
}

// Checked against the stop bits in force, so order matters: under the strict rule, 8 data bits
// with 2 stop bits reach 5 with 1.5 only by way of 1 stop bit.
bool FakePort::set_data_bits(int bits) {
    if (!enter(QStringLiteral("set_data_bits")) || !strict_driver_takes(bits, record_->format_stop_bits))
        return false;
    record_->data_bits.append(bits);
    record_->format_data_bits = bits;
    return true;
}

bool FakePort::set_parity(Parity parity) {
    if (!enter(QStringLiteral("set_parity")))
        return false;
    record_->parities.append(parity);
    record_->format_parity = parity;
    return true;
}

bool FakePort::set_stop_bits(StopBits stop_bits) {
    if (!enter(QStringLiteral("set_stop_bits")) || !strict_driver_takes(record_->format_data_bits, stop_bits))
        return false;
    record_->stop_bits.append(stop_bits);
    record_->format_stop_bits = stop_bits;
    return true;
}

// Every port made shares the record, so the calls of a reopened port follow those of the one
// before.
PortFactory fake_port_factory(const std::shared_ptr<FakePortRecord>& record) {
    return [record]() -> std::unique_ptr<SerialPort> { return std::make_unique<FakePort>(record); };
}

} // namespace kivo::test
