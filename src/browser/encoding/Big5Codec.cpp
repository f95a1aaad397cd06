/*
 * Converts between Big5 bytes and Unicode, decoding a whole byte string but encoding one character
 * per call. Both directions share one arithmetic: a lead byte selects a row of 157 trail
 * positions, and the resulting pointer is looked up in the index. No state survives a call, so a
 * two-byte character must arrive whole in one decodeBig5 call.
 */
#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

namespace {

// Four pointers give a letter and a combining mark, which no index entry can hold.
struct TwoCodePoints
{
    int pointer;
    char32_t letter;
    char32_t mark;
};
constexpr TwoCodePoints twoCodePoints[] = {
    {1133, 0x00CA, 0x0304},
    {1135, 0x00CA, 0x030C},
    {1164, 0x00EA, 0x0304},
    {1166, 0x00EA, 0x030C},
};

const TwoCodePoints* twoCodePointsAt(int pointer)
{
    for (const TwoCodePoints& two : twoCodePoints)
        if (two.pointer == pointer)
            return &two;
    return nullptr;
}

} // namespace

void decodeBig5(QByteArrayView bytes, Utf8Output& out)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80) {
            i = out.asciiRun(bytes, i);
            continue;
        }
        if (lead == 0x80 || lead == 0xFF) {
            out.error();
            ++i;
            continue;
        }
        if (i + 1 == size) {
            out.error();
            break;
        }
        const uchar byte = uchar(bytes[i + 1]);
        const uchar offset = byte < 0x7F ? 0x40 : 0x62;
        const bool trail = (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
        // Bytes 0x88 0x62 give 7 * 157 + 34 = 1133, the first entry of twoCodePoints; -1 matches
        // none of its entries.
        const int pointer = trail ? (lead - 0x81) * 157 + (byte - offset) : -1;
        if (const TwoCodePoints* two = twoCodePointsAt(pointer)) {
            out.codePoint(two->letter);
            out.codePoint(two->mark);
            i += 2;
            continue;
        }
        if (const char32_t c = index::big5CodePoint(pointer)) {
            out.codePoint(c);
            i += 2;
            continue;
        }
        out.error();
        // An ASCII second byte is left for the next round, so a stray lead byte cannot swallow a
        // '<'.
        i += byte < 0x80 ? 1 : 2;
    }
}

EncodeError encodeBig5(char32_t c, QByteArray& out)
{
    if (c < 0x80) {
        out.append(char(c));
        return std::nullopt;
    }
    const int pointer = index::big5Pointer(c);
    if (pointer < 0)
        return c;
    const int trail = pointer % 157;
    // Trails 0 to 62 become 0x40 to 0x7E, and 63 to 156 become 0xA1 to 0xFE.
    out.append(char(pointer / 157 + 0x81)).append(char(trail + (trail < 0x3F ? 0x40 : 0x62)));
    return std::nullopt;
}

} // namespace kestrova::encoding
