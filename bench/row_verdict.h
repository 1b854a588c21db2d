#pragma once

#include <QtGlobal>

namespace kivo::bench {

// What one benchmark row says about the program. A row behind the adapter
// model can lose data for a reason outside the program: the model's own
// thread, woken late by the host, hands over everything that came meanwhile
// at once, and when that is more than the line holds no reader can save it.
enum class RowOutcome { Passed, Failed, HostLate };

// Whether the adapter model woke later than the system's line buffer lasts at
// `bytes_per_second`: long enough to fill the line by itself.
bool adapter_model_was_late(double late_max_ms, double bytes_per_second);

// `matched`: the monitor and the record file hold what was sent;
// `slow_append`: an append took longer than allowed once the monitor was full.
RowOutcome row_outcome(bool matched, bool slow_append, qint64 adapter_dropped, double adapter_late_max_ms,
                       double bytes_per_second);

// How often an adapter row runs at most while each run is HostLate: once, and
// three times again.
inline constexpr int ADAPTER_ROW_RUNS = 4;

// The exit status of a row's process for each outcome.
int exit_status(RowOutcome outcome);
RowOutcome outcome_of_exit_status(int status);

} // namespace kivo::bench
