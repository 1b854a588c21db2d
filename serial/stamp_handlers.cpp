#include "app/kivo_serial_monitor.h"

#include "serial/hex_grouping.h"
#include "widgets/slide_switch.h"

#include <QCheckBox>

namespace kivo {

void KivoSerialMonitor::_show_received_stamped(const QByteArray& chunk, const QList<ReadTime>& times) {
    const bool hex = mode_switch->is_hex();
    const double now = hex ? _seams.monotonic_clock() : 0.0;
    // A port that cannot tell when it read: the time of this read stands in.
    const LocalTimestamp this_read = times.isEmpty() ? _seams.wall_clock() : LocalTimestamp{};
    QString shown;
    // Piece by piece as the port read them, each with its own time; the
    // decoder and the held line carry on across pieces as across reads.
    for_each_read_piece(chunk, times, [&](QByteArrayView piece, std::optional<qint64> read_at_us) {
        const LocalTimestamp read = read_at_us ? local_timestamp_at(*read_at_us) : this_read;
        if (hex) {
            // The start of a character cut off in ASCII mode goes first, with this piece.
            const QByteArray cut = _ascii_decoder.take_cut_bytes();
            const QByteArray joined = cut.isEmpty() ? QByteArray() : cut + piece.toByteArray();
            const bool held_before = !_hex_buffer.isEmpty();
            const QString completed =
                hold_hex_chunk(_hex_buffer, _last_hex_time, cut.isEmpty() ? piece : QByteArrayView(joined),
                               now, _hex_timeout);
            shown += _hex_stamps.stamp_completed(completed, held_before, !_hex_buffer.isEmpty(), read);
        } else {
            shown += _ascii_stamps.stamp(_ascii_decoder.decode(piece), read, _ascii_decoder.holds_cut());
        }
    });
    if (hex && !shown.isEmpty())
        _ascii_stamps.start_line();
    _append_monitor(shown, true);
}

} // namespace kivo
