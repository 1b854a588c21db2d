/*
 * Builds a monitor window on test seams and drives it from outside. The constructor sets the port
 * list and factory before it makes the window, which gets them in its seams; the helpers then
 * press connect, stop timers, wait for bytes or read the monitor's text back.
 */
#include "support/serial_rig.h"

#include "serial/qt_serial_port.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace kivo::test {

SerialRig::SerialRig(Ports ports) {
    MonitorSeams seams = test_seams(clocks);
    if (ports == Ports::Pty) {
        device = std::make_unique<PtyDevice>();
        *port_answer = QStringList{device->slave_path()};
        seams.port_factory = make_qt_serial_port;
    } else {
        fake = std::make_shared<FakePortRecord>();
        *port_answer = QStringList{QStringLiteral("COM7")};
        seams.port_factory = fake_port_factory(fake);
    }
    // The lambda holds the shared values, not the rig, so an answer the test changes later is seen
    // at the next listing.
    seams.port_lister = [answer = port_answer, listings = listings] {
        ++*listings;
        return *answer;
    };
    seams.settle_pause = [pauses = settle_pauses](int ms) { pauses->append(ms); };
    window = std::make_unique<KivoSerialMonitor>(seams);
    window->port_timer->stop();
}

SerialRig::~SerialRig() {
    // The window goes before the device, so that a port it still holds open does not lose its line
    // first.
    window.reset();
    device.reset();
}

bool SerialRig::connect_port() {
    window->_toggle_connect();
    return window->_ser != nullptr;
}

void SerialRig::take_over_timers() {
    window->read_timer->stop();
    window->hex_flush_timer->stop();
}

bool SerialRig::wait_waiting(qint64 count) {
    QElapsedTimer timer;
    timer.start();
    while (window->_ser && timer.elapsed() < 3000) {
        const std::optional<qint64> waiting = window->_ser->bytes_waiting();
        if (waiting && *waiting >= count)
            return true;
        QTest::qSleep(2);
    }
    return false;
}

QStringList SerialRig::lines() const {
    static const QRegularExpression time_prefix(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] "));
    QStringList result = window->monitor->toPlainText().split(u'\n');
    for (QString& line : result)
        line.remove(time_prefix);
    return result;
}

// With a, b and c on three lines and a count of 2, the search ends just past the second line break
// and c is returned; a count beyond the last line gives an empty string.
QString SerialRig::text_after(qsizetype line_count) const {
    const QString text = window->monitor->toPlainText();
    qsizetype at = 0;
    for (qsizetype i = 0; i < line_count && at >= 0; ++i) {
        at = text.indexOf(u'\n', at);
        if (at >= 0)
            ++at;
    }
    return at < 0 ? QString() : text.mid(at);
}

} // namespace kivo::test
