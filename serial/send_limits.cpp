/*
 * Checks typed length and payload size, and words the refusal.
 */
#include "serial/send_limits.h"

namespace kivo {

std::optional<QString> send_size_refusal(qsizetype typed_chars, qint64 payload_bytes) {
    // The length is refused at its limit, the payload only beyond: 65536 bytes pass, 65537 do not.
    // An unknown size of -1 passes, leaving the length to decide.
    if (typed_chars < COMMAND_MAX_CHARS && payload_bytes <= MAX_SEND_BYTES)
        return std::nullopt;
    if (payload_bytes > MAX_SEND_BYTES)
        return QStringLiteral(
                   "The command is %1 bytes long; at most %2 bytes go out in one send. Nothing was sent.")
            .arg(payload_bytes)
            .arg(MAX_SEND_BYTES);
    return QStringLiteral("The command is longer than the input takes (%1 characters) and may have been cut. "
                          "Nothing was sent.")
        .arg(COMMAND_MAX_CHARS);
}

} // namespace kivo
