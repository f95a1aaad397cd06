/*
 * Decodes UTF-8 with a small state machine and encodes one code point at a time. The decoder keeps
 * the count of continuation bytes needed and seen, plus the range allowed for the next one, so an
 * ill-formed sequence is caught at its first wrong byte.
 */
#include "browser/encoding/Codecs.h"

namespace kestrova::encoding {

void decodeUtf8(QByteArrayView bytes, Utf8Output& out)
{
    int needed = 0;
    int seen = 0;
    char32_t codePoint = 0;
    uchar lower = 0x80;
    uchar upper = 0xBF;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar byte = uchar(bytes[i]);
        if (needed == 0) {
            if (byte < 0x80) {
                i = out.asciiRun(bytes, i);
                continue;
            }
            ++i;
            // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
            if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // After 0xE0 a byte below 0xA0 would be an overlong form, and after 0xED one above
                // 0x9F would make a surrogate.
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                needed = 2;
                codePoint = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // These limits keep the result between U+10000 and U+10FFFF.
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                codePoint = byte & 0x7;
            } else {
                out.error();
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The byte starts over: it is read again on its own.
            needed = seen = 0;
            codePoint = 0;
            lower = 0x80;
            upper = 0xBF;
            // Here i has not moved: 0xE2 0x82 0x41 gives one U+FFFD and then 'A'.
            out.error();
            continue;
        }
        ++i;
        // The narrowed range holds for the first continuation byte only.
        lower = 0x80;
        upper = 0xBF;
        // 0xE2 0x82 0xAC builds up as 0x2, 0x82 and 0x20AC.
        codePoint = (codePoint << 6) | (byte & 0x3F);
        if (++seen == needed) {
            out.codePoint(codePoint);
            needed = seen = 0;
            codePoint = 0;
        }
    }
    // A sequence cut off by the end of the input counts as one error, however many of its bytes
    // were there.
    if (needed != 0)
        out.error();
}

// Has no failure case. It does not test for surrogates, so c must be a scalar value, as
// forEachScalarValue supplies.
EncodeError encodeUtf8(char32_t c, QByteArray& out)
{
    char bytes[4];
    int length = 0;
    if (c < 0x80) {
        bytes[length++] = char(c);
    } else if (c < 0x800) {
        bytes[length++] = char(0xC0 | (c >> 6));
        bytes[length++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[length++] = char(0xE0 | (c >> 12));
        bytes[length++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = char(0x80 | (c & 0x3F));
    } else {
        bytes[length++] = char(0xF0 | (c >> 18));
        bytes[length++] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[length++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = char(0x80 | (c & 0x3F));
    }
    out.append(bytes, length);
    return std::nullopt;
}

} // namespace kestrova::encoding
