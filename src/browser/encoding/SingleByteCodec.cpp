/*
 * Holds the codecs in which a byte stands alone: the table-driven encodings, x-user-defined and
 * replacement. The table codec takes its 128-entry index from the caller, so one pair of functions
 * serves every such encoding.
 */
#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

void decodeSingleByte(QByteArrayView bytes, const char16_t* index, Utf8Output& out)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar byte = uchar(bytes[i]);
        if (byte < 0x80) {
            i = out.asciiRun(bytes, i);
            continue;
        }
        // Entry 0 belongs to byte 0x80, and a zero entry means that the byte has no character.
        if (const char16_t c = index[byte - 0x80])
            out.codePoint(c);
        else
            out.error();
        ++i;
    }
}

EncodeError encodeSingleByte(char32_t c, const char16_t* index, QByteArray& out)
{
    if (c < 0x80) {
        out.append(char(c));
        return std::nullopt;
    }
    // The reverse search gives a position in the same table, or a negative number when the
    // character is not in it. Position 0 is valid and becomes byte 0x80.
    const int pointer = index::singleBytePointer(index, c);
    if (pointer < 0)
        return c;
    out.append(char(pointer + 0x80));
    return std::nullopt;
}

// x-user-defined keeps every byte above ASCII as a private-use code point, U+F780 to U+F7FF.
void decodeXUserDefined(QByteArrayView bytes, Utf8Output& out)
{
    for (const char byte : bytes) {
        // The cast matters where char is signed, as a byte above ASCII would compare as negative
        // and be taken for ASCII.
        if (uchar(byte) < 0x80)
            out.ascii(byte);
        else
            out.codePoint(0xF780 + uchar(byte) - 0x80);
    }
}

EncodeError encodeXUserDefined(char32_t c, QByteArray& out)
{
    if (c < 0x80) {
        out.append(char(c));
        return std::nullopt;
    }
    if (c >= 0xF780 && c <= 0xF7FF) {
        // U+F7A3 becomes byte 0xA3.
        out.append(char(c - 0xF780 + 0x80));
        return std::nullopt;
    }
    return c;
}

void decodeReplacement(QByteArrayView bytes, Utf8Output& out)
{
    // The content is never read: any non-empty input yields a single U+FFFD, and empty input
    // yields nothing.
    if (!bytes.isEmpty())
        out.error();
}

} // namespace kestrova::encoding
