/*
 * Moves a port from one line format to another, one setting at a time, in an order that avoids
 * pairs of data and stop bits a strict driver refuses. line_format_steps tries up to three orders,
 * which steps_in_order expands into the full format after each step. change_line_format then
 * carries out the chosen steps and, on a refusal, walks back over the same formats.
 */
#include "serial/line_format_change.h"

#include <initializer_list>

namespace kivo {

namespace {

bool accepted(const LineFormat& format) {
    return strict_driver_accepts(format.data_bits, format.stop_bits);
}

// The steps that set the fields in this order, starting from `from`. A field
// named twice is set to its target only the last time; the first time it goes
// to one stop bit, which every data bit count takes.
QList<FormatStep> steps_in_order(const LineFormat& from, const LineFormat& to,
                                 std::initializer_list<FormatField> order) {
    QList<FormatStep> steps;
    LineFormat now = from;
    qsizetype stop_settings_left = 0;
    for (FormatField field : order)
        stop_settings_left += field == FormatField::StopBits;
    for (FormatField field : order) {
        switch (field) {
        case FormatField::DataBits:
            now.data_bits = to.data_bits;
            break;
        case FormatField::Parity:
            now.parity = to.parity;
            break;
        case FormatField::StopBits:
            // With two stop bit entries the first decrement leaves 1 and gives one stop bit, the
            // second leaves 0 and gives the target. With a single entry the target is set at once.
            now.stop_bits = --stop_settings_left > 0 ? StopBits::One : to.stop_bits;
            break;
        }
        steps.append({field, now});
    }
    return steps;
}

bool all_accepted(const QList<FormatStep>& steps) {
    for (const FormatStep& step : steps) {
        if (!accepted(step.after))
            return false;
    }
    return true;
}

bool set_field(SerialPort& port, FormatField field, const LineFormat& format) {
    switch (field) {
    case FormatField::DataBits:
        return port.set_data_bits(format.data_bits);
    case FormatField::Parity:
        return port.set_parity(format.parity);
    case FormatField::StopBits:
        return port.set_stop_bits(format.stop_bits);
    }
    return false;
}

} // namespace

bool strict_driver_accepts(int data_bits, StopBits stop_bits) {
    const bool five = data_bits == 5;
    if (stop_bits == StopBits::OneAndHalf)
        return five;
    if (stop_bits == StopBits::Two)
        return !five;
    return true;
}

QList<FormatStep> line_format_steps(const LineFormat& from, const LineFormat& to) {
    using F = FormatField;
    const QList<FormatStep> plain = steps_in_order(from, to, {F::DataBits, F::Parity, F::StopBits});
    if (all_accepted(plain))
        return plain;
    // From 5 data bits with 1.5 stop bits to 8 with 2, data bits first passes through 8 with 1.5
    // and stop bits first through 5 with 2, both refused. The last order goes through 5 with 1 and
    // 8 with 1 instead.
    for (std::initializer_list<FormatField> order :
         {std::initializer_list<FormatField>{F::StopBits, F::Parity, F::DataBits},
          std::initializer_list<FormatField>{F::StopBits, F::DataBits, F::Parity, F::StopBits}}) {
        const QList<FormatStep> steps = steps_in_order(from, to, order);
        if (all_accepted(steps))
            return steps;
    }
    return plain;
}

FormatChange change_line_format(SerialPort& port, const LineFormat& from, const LineFormat& to) {
    const QList<FormatStep> steps = line_format_steps(from, to);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (set_field(port, steps[i].field, steps[i].after))
            continue;
        // The error text is taken before the undo, whose own calls on the port could replace it.
        FormatChange change{i > 0 ? steps[i - 1].after : from, port.error()};
        // If the third step is refused, the second step's field goes back to its value in
        // steps[0].after, then the first step's to its value in from. in_force moves only after an
        // undo that worked, so it still holds when the loop stops early.
        for (qsizetype undo = i - 1; undo >= 0; --undo) {
            const LineFormat back = undo > 0 ? steps[undo - 1].after : from;
            if (!set_field(port, steps[undo].field, back))
                break;
            change.in_force = back;
        }
        return change;
    }
    return {to, std::nullopt};
}

} // namespace kivo
