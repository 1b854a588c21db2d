/*
 * Turns one row's measurements into an outcome and carries that outcome between processes as an
 * exit status, so exit_status and outcome_of_exit_status must stay inverse to each other.
 */
#include "bench/row_verdict.h"

#include "serial/reader/read_pause.h"
#include "support/adapter_model.h"

namespace kivo::bench {

namespace {

constexpr int HOST_LATE_STATUS = 3;

} // namespace

double adapter_burst_limit_ms(double bytes_per_second) {
    // No rate gives no bound. host_was_late tests the rate itself, because a lateness of 0 would
    // already reach this 0.
    if (bytes_per_second <= 0)
        return 0;
    const double room = double(test::AdapterModel::LINE_BUFFER_BYTES - test::AdapterModel::THROTTLE_ROOM_BYTES -
                               READER_PAUSE_BUDGET_BYTES);
    return 1000.0 * room / bytes_per_second;
}

bool host_was_late(double late_max_ms, double bytes_per_second) {
    return bytes_per_second > 0 && late_max_ms >= adapter_burst_limit_ms(bytes_per_second);
}

RowOutcome row_outcome(bool matched, bool slow_append, qint64 adapter_dropped, double host_late_max_ms,
                       double bytes_per_second) {
    // What the adapter dropped is missing from the monitor and the record
    // file as well; whose fault it was decides the row.
    if (adapter_dropped > 0)
        return host_was_late(host_late_max_ms, bytes_per_second) && !slow_append
                   ? RowOutcome::HostLate
                   : RowOutcome::Failed;
    // With nothing dropped, lateness excuses nothing: a mismatch fails the row however late the
    // host was.
    return matched && !slow_append ? RowOutcome::Passed : RowOutcome::Failed;
}

int exit_status(RowOutcome outcome) {
    switch (outcome) {
    case RowOutcome::Passed:
        return 0;
    case RowOutcome::HostLate:
        return HOST_LATE_STATUS;
    case RowOutcome::Failed:
        break;
    }
    return 1;
}

// A status that exit_status does not produce, such as 2, reads as Failed, so a row process that
// ended some other way is not taken for a pass.
RowOutcome outcome_of_exit_status(int status) {
    return status == 0                  ? RowOutcome::Passed
           : status == HOST_LATE_STATUS ? RowOutcome::HostLate
                                        : RowOutcome::Failed;
}

} // namespace kivo::bench
