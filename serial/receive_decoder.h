#pragma once

#include <QByteArray>
#include <QString>

namespace kivo {

// Turns received bytes into monitor text in ASCII mode: UTF-8 with invalid
// bytes dropped (no replacement character), CR LF and lone CR as LF, NUL
// removed. It keeps state between reads so that where the port happens to cut
// the stream never changes the text: a character split across two reads is
// shown whole, and a CR LF split across two reads is one line break.
class AsciiReceiveDecoder {
public:
    // The text for the next piece of the stream; may be empty.
    QString decode(QByteArrayView chunk);
    // Forgets the carried state; for a new stream (connect).
    void reset();
    // The start of a character the last read cut off, for bytes that go on
    // in HEX mode, where they are shown before the new ones; forgets the
    // carried state, since a LF after a CR is then shown as a byte of its own.
    QByteArray take_cut_bytes();
    // Whether it holds the start of a character that the last read cut off.
    bool holds_cut() const { return !pending_.isEmpty(); }

private:
    // The start of a UTF-8 sequence that a read cut off; at most three bytes.
    QByteArray pending_;
    // The last character given out came from a CR, so a LF right after it
    // belongs to the same line break.
    bool after_cr_ = false;
};

} // namespace kivo
