#include "support/fake_port.h"

namespace kivo::test {

FakePort::~FakePort() {
    record_->calls.append(QStringLiteral("destroyed"));
    record_->destroyed = true;
    record_->open = false;
}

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
    return true;
}

bool FakePort::set_dtr(bool asserted) {
    record_->dtr.append(asserted);
    return enter(QStringLiteral("set_dtr"));
}

bool FakePort::set_rts(bool asserted) {
    record_->rts.append(asserted);
    return enter(QStringLiteral("set_rts"));
}

bool FakePort::discard_input() {
    if (!enter(QStringLiteral("discard_input")))
        return false;
    record_->incoming.clear();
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

bool FakePort::set_data_bits(int bits) {
    if (!enter(QStringLiteral("set_data_bits")))
        return false;
    record_->data_bits.append(bits);
    return true;
}

bool FakePort::set_parity(Parity parity) {
    if (!enter(QStringLiteral("set_parity")))
        return false;
    record_->parities.append(parity);
    return true;
}

bool FakePort::set_stop_bits(StopBits stop_bits) {
    if (!enter(QStringLiteral("set_stop_bits")))
        return false;
    record_->stop_bits.append(stop_bits);
    return true;
}

PortFactory fake_port_factory(const std::shared_ptr<FakePortRecord>& record) {
    return [record]() -> std::unique_ptr<SerialPort> { return std::make_unique<FakePort>(record); };
}

} // namespace kivo::test
