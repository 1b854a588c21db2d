#pragma once

#include <QString>

#include <optional>

namespace kivo {

// The most one send writes. A send blocks the window until its bytes have
// left the port; 64 KiB take 5.7 s at 115,200 baud, and far longer commands
// are pastes gone wrong rather than commands.
inline constexpr qint64 MAX_SEND_BYTES = 64 * 1024;
// The command input's length limit. The input cuts a longer paste silently,
// so a command that reaches this length may have been cut mid-token; it is
// refused whole. Any text this long is also far more than MAX_SEND_BYTES.
inline constexpr int COMMAND_MAX_CHARS = 1024 * 1024;

// Why a command cannot be sent (the message box text), or nothing when it
// can: `typed_chars` is the length of the input as typed, `payload_bytes`
// what it would write (-1 when not known yet, before a HEX parse).
std::optional<QString> send_size_refusal(qsizetype typed_chars, qint64 payload_bytes = -1);

} // namespace kivo
