#include "serial/receive_decoder.h"

namespace kivo {

namespace {

// The valid range of the second byte of a sequence, by its lead byte; the
// narrowed ranges exclude overlong forms, surrogates and code points above U+10FFFF.
bool second_byte_ok(unsigned char lead, unsigned char b) {
    switch (lead) {
    case 0xE0:
        return b >= 0xA0 && b <= 0xBF;
    case 0xED:
        return b >= 0x80 && b <= 0x9F;
    case 0xF0:
        return b >= 0x90 && b <= 0xBF;
    case 0xF4:
        return b >= 0x80 && b <= 0x8F;
    default:
        return b >= 0x80 && b <= 0xBF;
    }
}

// The length of the sequence that lead starts, or 0 if it cannot start one.
int sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool is_continuation(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

} // namespace

void AsciiReceiveDecoder::reset() {
    pending_.clear();
    after_cr_ = false;
}

QByteArray AsciiReceiveDecoder::take_cut_bytes() {
    QByteArray cut;
    cut.swap(pending_);
    after_cr_ = false;
    return cut;
}

QString AsciiReceiveDecoder::decode(QByteArrayView chunk) {
    QByteArray joined;
    QByteArrayView bytes = chunk;
    if (!pending_.isEmpty()) {
        joined = pending_;
        joined.append(chunk);
        pending_.clear();
        bytes = joined;
    }

    // Every character takes at least as many bytes as UTF-16 units.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    auto put = [&](char32_t c) {
        if (c == U'\n' && after_cr_) {
            after_cr_ = false;
            return;
        }
        after_cr_ = (c == U'\r');
        if (c == U'\r') {
            *out++ = u'\n';
        } else if (c == U'\0') {
        } else if (c < 0x10000) {
            *out++ = char16_t(c);
        } else {
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
        }
    };

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            put(lead);
            ++i;
            continue;
        }
        const int length = sequence_length(lead);
        if (length == 0) {
            ++i;
            continue;
        }
        // How many bytes from the lead on form a valid start of the sequence.
        int valid = 1;
        while (valid < length && i + valid < size) {
            const unsigned char b = data[i + valid];
            if (valid == 1 ? !second_byte_ok(lead, b) : !is_continuation(b))
                break;
            ++valid;
        }
        if (valid == length) {
            char32_t c = lead & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (data[i + k] & 0x3F);
            put(c);
            i += length;
        } else if (i + valid == size) {
            // Cut off by the end of the read: the rest may come with the next one.
            pending_ = QByteArray(reinterpret_cast<const char*>(data + i), valid);
            break;
        } else {
            // Not a valid sequence: drop what was read of it and go on at the
            // byte that broke it, which may start something valid.
            i += valid;
        }
    }
    text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

} // namespace kivo
