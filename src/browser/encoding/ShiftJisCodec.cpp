/*
 * Converts Shift_JIS text to UTF-8 and single code points back to bytes. Both directions go
 * through a pointer, a row of 188 cells per lead byte, which the index functions map to or from a
 * code point. Single-byte forms are settled first, so the pointer arithmetic sees double-byte
 * characters only.
 */
#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

void decodeShiftJis(QByteArrayView bytes, Utf8Output& out)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80) {
            i = out.asciiRun(bytes, i);
            continue;
        }
        if (lead == 0x80) {
            out.codePoint(0x80);
            ++i;
            continue;
        }
        if (lead >= 0xA1 && lead <= 0xDF) {
            // Half-width katakana sit in one byte: 0xB1 becomes U+FF71.
            out.codePoint(0xFF61 - 0xA1 + lead);
            ++i;
            continue;
        }
        if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) {
            out.error();
            ++i;
            continue;
        }
        // A lead byte that ends the input is one error. Leaving here also keeps bytes[i + 1]
        // within the view.
        if (i + 1 == size) {
            out.error();
            break;
        }
        const uchar byte = uchar(bytes[i + 1]);
        // The trail bytes skip 0x7F and the lead bytes skip 0xA0 to 0xDF, so each has two offsets.
        // For 0x82 0xA0 the pointer is 1 * 188 + 0xA0 - 0x41 = 283.
        const int offset = byte < 0x7F ? 0x40 : 0x41;
        const int leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
        const bool trail = (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
        const int pointer = trail ? (lead - leadOffset) * 188 + byte - offset : -1;
        // The user-defined area maps to private use.
        if (pointer >= 8836 && pointer <= 10715) {
            // The bytes 0xF0 0x40 give pointer 8836 and so U+E000.
            out.codePoint(0xE000 - 8836 + pointer);
            i += 2;
            continue;
        }
        if (const char32_t c = index::jis0208CodePoint(pointer)) {
            out.codePoint(c);
            i += 2;
            continue;
        }
        out.error();
        // An ASCII byte after a bad lead is not swallowed: it is read again as itself, so markup
        // such as a quote or '<' survives.
        i += byte < 0x80 ? 1 : 2;
    }
}

EncodeError encodeShiftJis(char32_t c, QByteArray& out)
{
    if (c <= 0x80) {
        out.append(char(c));
        return std::nullopt;
    }
    if (c == 0x00A5) {
        out.append('\x5C');
        return std::nullopt;
    }
    if (c == 0x203E) {
        out.append('\x7E');
        return std::nullopt;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        out.append(char(c - 0xFF61 + 0xA1));
        return std::nullopt;
    }
    // U+2212 has to be looked up as U+FF0D, the full-width form.
    const int pointer = index::shiftJisPointer(c == 0x2212 ? 0xFF0D : c);
    if (pointer < 0)
        return c;
    const int lead = pointer / 188;
    const int trail = pointer % 188;
    // Undoes the decoder's offsets: pointer 283 splits into 1 and 95, which become 0x82 0xA0.
    out.append(char(lead + (lead < 0x1F ? 0x81 : 0xC1))).append(char(trail + (trail < 0x3F ? 0x40 : 0x41)));
    return std::nullopt;
}

} // namespace kestrova::encoding
