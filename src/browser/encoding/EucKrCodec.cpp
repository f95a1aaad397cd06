/*
 * Converts between EUC-KR bytes and code points through a pointer into an index with rows of 190
 * cells. ASCII passes through unchanged in both directions.
 */
#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

void decodeEucKr(QByteArrayView bytes, Utf8Output& out)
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
        // The range spans 190 values, one for each cell of a row. The check keeps a byte outside
        // it from giving a pointer into a neighbouring row.
        const bool trail = byte >= 0x41 && byte <= 0xFE;
        if (const char32_t c = trail ? index::eucKrCodePoint((lead - 0x81) * 190 + (byte - 0x41)) : 0) {
            out.codePoint(c);
            i += 2;
            continue;
        }
        out.error();
        // An ASCII byte is read again: 81 20 gives U+FFFD and then a space.
        i += byte < 0x80 ? 1 : 2;
    }
}

EncodeError encodeEucKr(char32_t c, QByteArray& out)
{
    if (c < 0x80) {
        out.append(char(c));
        return std::nullopt;
    }
    const int pointer = index::eucKrPointer(c);
    if (pointer < 0)
        return c;
    out.append(char(pointer / 190 + 0x81)).append(char(pointer % 190 + 0x41));
    return std::nullopt;
}

} // namespace kestrova::encoding
