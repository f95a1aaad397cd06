/*
 * Converts between EUC-JP bytes and code points. Both directions work through a pointer, the
 * number of a cell in rows of 94, which the index functions turn into a code point or find for
 * one. The decoder reads two-byte and three-byte characters, while the encoder writes at most two
 * bytes.
 */
#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

namespace {

bool inRange(uchar byte, uchar from, uchar to)
{
    return byte >= from && byte <= to;
}

} // namespace

void decodeEucJp(QByteArrayView bytes, Utf8Output& out)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        uchar lead = uchar(bytes[i]);
        if (lead < 0x80) {
            i = out.asciiRun(bytes, i);
            continue;
        }
        if (lead != 0x8E && lead != 0x8F && !inRange(lead, 0xA1, 0xFE)) {
            out.error();
            ++i;
            continue;
        }
        if (i + 1 == size) {
            out.error();
            break;
        }
        uchar byte = uchar(bytes[i + 1]);
        // 0x8E: a half-width katakana.
        if (lead == 0x8E && inRange(byte, 0xA1, 0xDF)) {
            // Byte 0xB1 gives 0xFF61 + 0x10, which is U+FF71.
            out.codePoint(0xFF61 - 0xA1 + byte);
            i += 2;
            continue;
        }
        // 0x8F: a character of JIS X 0212 in the two bytes after it.
        bool jis0212 = false;
        qsizetype length = 2;
        if (lead == 0x8F && inRange(byte, 0xA1, 0xFE)) {
            if (i + 2 == size) {
                out.error();
                break;
            }
            // The two bytes after 0x8F take the places of lead and byte, so the pointer is worked
            // out below just as for a two-byte character.
            jis0212 = true;
            lead = byte;
            byte = uchar(bytes[i + 2]);
            length = 3;
        }
        char32_t c = 0;
        if (inRange(lead, 0xA1, 0xFE) && inRange(byte, 0xA1, 0xFE)) {
            // B0 A1 is row 15, cell 0: 15 * 94 + 0 = 1410.
            const int pointer = (lead - 0xA1) * 94 + byte - 0xA1;
            c = jis0212 ? index::jis0212CodePoint(pointer) : index::jis0208CodePoint(pointer);
        }
        if (c != 0) {
            out.codePoint(c);
            i += length;
            continue;
        }
        out.error();
        // An ASCII byte that failed as the last byte is left for the next turn, so B0 3C gives
        // U+FFFD and then "<" instead of swallowing the "<".
        i += byte < 0x80 ? length - 1 : length;
    }
}

EncodeError encodeEucJp(char32_t c, QByteArray& out)
{
    if (c < 0x80) {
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
        out.append('\x8E').append(char(c - 0xFF61 + 0xA1));
        return std::nullopt;
    }
    // Index jis0212 is only read: the encoder writes JIS X 0208 alone.
    const int pointer = index::jis0208Pointer(c == 0x2212 ? 0xFF0D : c);
    if (pointer < 0)
        return c;
    // The decoder's sum undone: pointer 1410 is 15 rows and 0 cells, written as B0 A1.
    out.append(char(pointer / 94 + 0xA1)).append(char(pointer % 94 + 0xA1));
    return std::nullopt;
}

} // namespace kestrova::encoding
