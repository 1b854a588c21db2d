#pragma once

#include <QtGlobal>

namespace kivo::bench {

// What one benchmark row says about the program. A row behind the adapter
// model can lose data for a reason outside the program: the model's own
// thread, woken late by the host, hands over everything that came meanwhile
// at once, and when that is more than the line holds no reader can save it.
enum class RowOutcome { Passed, Failed, HostLate };

// How late the adapter model may wake at `bytes_per_second` before what it then
// hands over at once can throttle the line by itself: the time the line's room
// up to its throttle point lasts, less what the reader may leave unread between
// two reads by design (its pause budget, a quarter of the buffer). Woken that
// late, the model's burst lands on a line that a reader keeping to its pauses
// may still hold that much of, and no reader could have saved what then drops.
// 9.8 ms at 3 Mbaud (300,000 B/s), 2.5 ms at 12 Mbaud, 32 ms at 921,600 baud.
double adapter_burst_limit_ms(double bytes_per_second);

// Whether the host held the row up as long as that at `bytes_per_second`.
bool host_was_late(double late_max_ms, double bytes_per_second);

// `matched`: the monitor and the record file hold what was sent;
// `slow_append`: an append took longer than allowed once the monitor was full;
// `host_late_max_ms`: the longer of how late the adapter model woke and how
// long a processor ran nothing (a processor held that long runs no reader
// either: the same bound holds).
RowOutcome row_outcome(bool matched, bool slow_append, qint64 adapter_dropped, double host_late_max_ms,
                       double bytes_per_second);

// How often an adapter row runs at most while each run is HostLate: once, and
// three times again.
inline constexpr int ADAPTER_ROW_RUNS = 4;

// The exit status of a row's process for each outcome.
int exit_status(RowOutcome outcome);
RowOutcome outcome_of_exit_status(int status);

} // namespace kivo::bench
