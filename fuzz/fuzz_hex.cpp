// Hex parsing: any text parses or fails without a crash, and bytes that parsed
// come back unchanged when printed as hex text and parsed again.
#include "serial/hex_text.h"

#include <cstdio>
#include <cstdlib>

using namespace kivo;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "hex round trip failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const HexParseResult first = parse_hex_loose(text);
    if (!first.ok()) {
        check(first.bytes.isEmpty(), "a failed parse gives no bytes");
        check(first.error.startsWith(QStringLiteral("HEX format error: ")), "error text");
        return 0;
    }
    const QString printed = bytes_to_hex(first.bytes);
    check(printed.size() == (first.bytes.isEmpty() ? 0 : first.bytes.size() * 3 - 1), "hex text length");
    const HexParseResult second = parse_hex_loose(printed);
    check(second.ok(), "printed hex parses");
    check(second.bytes == first.bytes, "same bytes");
    // The raw bytes, not only parsed ones, survive the same trip.
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    const HexParseResult raw_back = parse_hex_loose(bytes_to_hex(raw));
    check(raw_back.ok() && raw_back.bytes == raw, "raw bytes round trip");
    return 0;
}
