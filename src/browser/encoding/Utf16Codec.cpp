#include "browser/encoding/Codecs.h"

namespace kestrova::encoding {

void decodeUtf16(QByteArrayView bytes, bool bigEndian, Utf8Output& out)
{
    char16_t leadSurrogate = 0;
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const uchar first = uchar(bytes[i]);
        const uchar second = uchar(bytes[i + 1]);
        const char16_t unit = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
        if (leadSurrogate != 0) {
            const char16_t lead = leadSurrogate;
            leadSurrogate = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out.codePoint(0x10000 + ((char32_t(lead) - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            // The unit is read again, after the error of the lone lead surrogate.
            out.error();
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            leadSurrogate = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            out.error();
        else
            out.codePoint(unit);
    }
    // A lone lead surrogate or half a code unit at the end.
    if (leadSurrogate != 0 || i < bytes.size())
        out.error();
}

} // namespace kestrova::encoding
