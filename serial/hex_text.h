#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kivo {

// Bytes as hex text: two upper-case digits per byte, single spaces between.
QString bytes_to_hex(QByteArrayView bytes);
// Appends the hex text of bytes to text, without a separator in front.
void append_hex(QString& text, QByteArrayView bytes);

// The outcome of reading a loosely written list of byte values.
struct HexParseResult {
    QByteArray bytes;
    // Empty on success; otherwise "HEX format error: {tok}" for the first bad token.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Reads byte values separated by white space, commas or underscores: "0x"-prefixed
// single bytes, one or two digits for one byte, or an even run of four or more
// digits for one byte per pair. The first bad token fails the whole input.
HexParseResult parse_hex_loose(const QString& s);

} // namespace kivo
