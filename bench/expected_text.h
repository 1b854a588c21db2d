#pragma once

#include "bench/device_writer.h"

#include <QString>

namespace kivo::bench {

// How many characters the monitor shows for the first sent bytes of a
// pattern, after the receive path's documented decoding and hex rendering.
qint64 expected_shown_chars(Pattern pattern, qint64 sent);

// The monitor's text for the sent bytes of a pattern from offset on (offset
// at the start of a line), with the hex patterns' line ends read as spaces.
QString expected_shown(Pattern pattern, qint64 offset, qint64 sent);

// The sent offset of the byte that the chars-th shown character comes from.
qint64 sent_offset_of_char(Pattern pattern, qint64 chars);

// The monitor's text as the checks compare it: local log lines taken out,
// hex line ends read as spaces.
QString comparable_monitor_text(Pattern pattern, const QString& shown);

// Whether the monitor's text is exactly the newest part of what was sent,
// beginning at the start of a line (or of a fold of an endless line).
bool monitor_holds_newest(Pattern pattern, const QString& comparable, qint64 sent);

// The monitor's or the record file's text without the time stamps that
// begin received lines while Time Stamps is on.
QString without_stamps(const QString& text);

// Whether the record file holds exactly what was sent, read in chunks so
// that a run of a gigabyte is checked without holding it in memory; with
// stamps, read whole and compared without them (the rows with stamps are short).
bool record_file_matches(Pattern pattern, const QString& path, qint64 sent, bool stamps = false);

} // namespace kivo::bench
