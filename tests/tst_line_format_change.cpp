/*
 * Checks the order in which change_line_format sets data bits, parity and stop bits on an open
 * port, and how it goes back when a step is refused. Each row gives the formats, the refusals to
 * provoke and the expected calls. The fake port's shared record logs the calls and keeps the
 * settings, so the outcome can be read from the port's side too.
 */
#include "serial/line_format_change.h"
#include "support/fake_port.h"

#include <QTest>

using namespace kivo;
using namespace kivo::test;

Q_DECLARE_METATYPE(kivo::LineFormat)

namespace kivo {
// For QCOMPARE's message on a mismatch.
inline char* toString(const LineFormat& format) {
    // QTest::toString returns a new char array, which Qt Test frees after printing.
    // Argument-dependent lookup finds this overload because it lies in LineFormat's namespace.
    return QTest::toString(
        QStringLiteral("%1/%2/%3").arg(format.data_bits).arg(int(format.parity)).arg(int(format.stop_bits)));
}
} // namespace kivo

namespace {

const LineFormat F8N1{8, Parity::None, StopBits::One};
const LineFormat F7E2{7, Parity::Even, StopBits::Two};
const LineFormat F5N15{5, Parity::None, StopBits::OneAndHalf};
const LineFormat F8N2{8, Parity::None, StopBits::Two};
const LineFormat F7N2{7, Parity::None, StopBits::Two};
const LineFormat F7E15{7, Parity::Even, StopBits::OneAndHalf};
const LineFormat F7O1{7, Parity::Odd, StopBits::One};

} // namespace

// Changing the line format of an open port step by step, against a fake port
// that refuses what a driver checking data and stop bits together refuses.
class TstLineFormatChange : public QObject {
    Q_OBJECT

private slots:
    void change_data() {
        QTest::addColumn<LineFormat>("from");
        QTest::addColumn<LineFormat>("to");
        QTest::addColumn<QString>("failing");   // an operation the port refuses besides the strict rule
        QTest::addColumn<bool>("undo_refused"); // data bits refused once they have been set
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<LineFormat>("in_force");
        QTest::addColumn<QString>("error");
        const QString data = QStringLiteral("set_data_bits");
        const QString parity = QStringLiteral("set_parity");
        const QString stop = QStringLiteral("set_stop_bits");
        const QString strict = QStringLiteral("The parameter is incorrect.");
        QTest::newRow("data bits, parity, stop bits where that passes")
            << F8N1 << F7E2 << "" << false << QStringList{data, parity, stop} << F7E2 << "";
        // Data bits first would pass through 8 with 1.5 stop bits, which is refused.
        QTest::newRow("leaving 5 data bits: stop bits first")
            << F5N15 << F8N1 << "" << false << QStringList{stop, parity, data} << F8N1 << "";
        // 7 data bits with 1.5 stop bits and 5 with 2 are both refused, so stop bits go to one
        // first and are set twice.
        QTest::newRow("neither order passes: by way of one stop bit")
            << F5N15 << F7N2 << "" << false << QStringList{stop, data, parity, stop} << F7N2 << "";
        QTest::newRow("entering 5 data bits from 2 stop bits")
            << F8N2 << F5N15 << "" << false << QStringList{stop, data, parity, stop} << F5N15 << "";
        // The last step, 1.5 stop bits with 7 data bits, is refused. The two settings already made
        // are then taken back in reverse order; the refused one needs no undoing.
        QTest::newRow("a target the driver refuses is undone")
            << F8N1 << F7E15 << "" << false << QStringList{data, parity, stop, parity, data} << F8N1
            << strict;
        QTest::newRow("a refused parity is undone")
            << F8N1 << F7O1 << parity << false << QStringList{data, parity, data} << F8N1 << "busy";
        // Parity goes back to none, but data bits stay at 7. The error reported is the first
        // refusal, not the "busy" from the undo.
        QTest::newRow("an undo refused as well ends the undoing")
            << F8N1 << F7E15 << "" << true << QStringList{data, parity, stop, parity, data}
            << LineFormat{7, Parity::None, StopBits::One} << strict;
    }
    void change() {
        QFETCH(LineFormat, from);
        QFETCH(LineFormat, to);
        QFETCH(QString, failing);
        QFETCH(bool, undo_refused);
        QFETCH(QStringList, calls);
        QFETCH(LineFormat, in_force);
        QFETCH(QString, error);
        auto record = std::make_shared<FakePortRecord>();
        record->strict_line_format = true;
        record->format_data_bits = from.data_bits;
        record->format_parity = from.parity;
        record->format_stop_bits = from.stop_bits;
        if (!failing.isEmpty())
            record->fail(failing, "busy");
        if (undo_refused) {
            // The raw pointer is captured because the record owns this callback; a shared pointer
            // would keep the record alive through itself.
            record->on_call = [record = record.get()](const QString& operation) {
                // The first call sets the new data bits and passes; the second is the undo.
                if (operation == "set_data_bits" && record->count(operation) > 1)
                    record->fail(operation, "busy");
            };
        }
        FakePort port(record);

        const FormatChange change = change_line_format(port, from, to);
        QCOMPARE(record->calls, calls);
        QCOMPARE(change.in_force, in_force);
        QCOMPARE(change.error.value_or(QString()), error);
        // The reported format must match what the port really holds. The outer parentheses keep
        // the macro from splitting at the commas in the braces.
        QCOMPARE((LineFormat{record->format_data_bits, record->format_parity, record->format_stop_bits}),
                 in_force);
    }
};

QTEST_GUILESS_MAIN(TstLineFormatChange)
#include "tst_line_format_change.moc"
