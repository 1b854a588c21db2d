// Receive decoding: however the port cuts a byte stream into reads, the text
// shown is the text of the stream read in one piece.
#include "serial/receive_decoder.h"

#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace kivo;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "receive decoding failed: %s\n", what);
        std::abort();
    }
}

// The text of the stream handed over in one read.
QString whole_text(const QByteArray& stream) {
    AsciiReceiveDecoder decoder;
    return decoder.decode(stream);
}

} // namespace

// Input: one byte giving the number of cut points, that many bytes choosing
// them, and the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t cut_count = std::min<size_t>(data[0], size - 1);
    const uint8_t* cut_bytes = data + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1 + cut_count),
                            qsizetype(size - 1 - cut_count));

    const QString whole = whole_text(stream);
    check(!whole.contains(QLatin1Char('\r')) && !whole.contains(QChar(0)), "no CR or NUL shown");
    check(!whole.contains(QChar(0xFFFD)) || stream.contains("\xEF\xBF\xBD"), "no replacement characters");
    // Valid UTF-8 in, the same text out apart from the line-end rule.
    if (QString::fromUtf8(stream).toUtf8() == stream && !stream.contains('\0') && !stream.contains('\r'))
        check(whole == QString::fromUtf8(stream), "valid UTF-8 unchanged");

    QList<qsizetype> cuts;
    for (size_t k = 0; k < cut_count; ++k)
        cuts << (stream.isEmpty() ? 0 : qsizetype(cut_bytes[k]) % (stream.size() + 1));
    std::sort(cuts.begin(), cuts.end());

    AsciiReceiveDecoder decoder;
    QString pieces;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        pieces += decoder.decode(QByteArrayView(stream).sliced(from, cut - from));
        from = cut;
    }
    pieces += decoder.decode(QByteArrayView(stream).sliced(from));
    check(pieces == whole, "split reads give the text of one read");

    // Byte by byte, the hardest cut of all.
    AsciiReceiveDecoder single;
    QString bytewise;
    for (char b : stream)
        bytewise += single.decode(QByteArrayView(&b, 1));
    check(bytewise == whole, "byte-by-byte reads give the text of one read");
    return 0;
}
