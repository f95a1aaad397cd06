#include "browser/encoding/Codecs.h"

#include "browser/encoding/IndexLookup.h"

namespace kestrova::encoding {

namespace {

bool inRange(uchar byte, uchar from, uchar to)
{
    return byte >= from && byte <= to;
}

// GB18030-2022 gave these two-byte codes their own code points (the index holds those now); the private-use
// code points they had before are still written as the same two bytes.
struct PrivateUseCode
{
    char32_t codePoint;
    uchar lead;
    uchar trail;
};
constexpr PrivateUseCode privateUseCodes[] = {
    {0xE78D, 0xA6, 0xD9}, {0xE78E, 0xA6, 0xDA}, {0xE78F, 0xA6, 0xDB}, {0xE790, 0xA6, 0xDC}, {0xE791, 0xA6, 0xDD},
    {0xE792, 0xA6, 0xDE}, {0xE793, 0xA6, 0xDF}, {0xE794, 0xA6, 0xEC}, {0xE795, 0xA6, 0xED}, {0xE796, 0xA6, 0xF3},
    {0xE81E, 0xFE, 0x59}, {0xE826, 0xFE, 0x61}, {0xE82B, 0xFE, 0x66}, {0xE82C, 0xFE, 0x67}, {0xE832, 0xFE, 0x6D},
    {0xE843, 0xFE, 0x7E}, {0xE854, 0xFE, 0x90}, {0xE864, 0xFE, 0xA0},
};

} // namespace

void decodeGb18030(QByteArrayView bytes, Utf8Output& out)
{
    const qsizetype size = bytes.size();
    const auto at = [&](qsizetype i) { return uchar(bytes[i]); };
    for (qsizetype i = 0; i < size;) {
        const uchar first = at(i);
        if (first < 0x80) {
            i = out.asciiRun(bytes, i);
            continue;
        }
        if (first == 0x80) {
            out.codePoint(0x20AC);
            ++i;
            continue;
        }
        if (first == 0xFF) {
            out.error();
            ++i;
            continue;
        }
        // The end of the input inside a character is one error.
        if (i + 1 == size) {
            out.error();
            break;
        }
        const uchar second = at(i + 1);
        if (inRange(second, 0x30, 0x39)) {
            // Four bytes: first, a digit, a lead byte, a digit.
            if (i + 2 == size || (inRange(at(i + 2), 0x81, 0xFE) && i + 3 == size)) {
                out.error();
                break;
            }
            const uchar third = at(i + 2);
            const uchar fourth = inRange(third, 0x81, 0xFE) ? at(i + 3) : 0;
            if (!inRange(third, 0x81, 0xFE) || !inRange(fourth, 0x30, 0x39)) {
                // The bytes after the first are read again.
                out.error();
                ++i;
                continue;
            }
            const std::uint32_t pointer =
                (first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) + (third - 0x81) * 10 + fourth - 0x30;
            if (const char32_t c = index::gb18030RangesCodePoint(pointer))
                out.codePoint(c);
            else
                out.error();
            i += 4;
            continue;
        }
        const uchar offset = second < 0x7F ? 0x40 : 0x41;
        const bool trail = inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE);
        if (const char32_t c = trail ? index::gb18030CodePoint((first - 0x81) * 190 + (second - offset)) : 0) {
            out.codePoint(c);
            i += 2;
            continue;
        }
        out.error();
        // An ASCII byte after the lead is read again on its own.
        i += second < 0x80 ? 1 : 2;
    }
}

EncodeError encodeGb18030(char32_t c, bool gbk, QByteArray& out)
{
    if (c < 0x80) {
        out.append(char(c));
        return std::nullopt;
    }
    // Byte A3 A0 decodes to U+3000, which A1 A1 writes; its old private-use code point has no bytes.
    if (c == 0xE5E5)
        return c;
    if (gbk && c == 0x20AC) {
        out.append('\x80');
        return std::nullopt;
    }
    for (const PrivateUseCode& code : privateUseCodes) {
        if (code.codePoint == c) {
            out.append(char(code.lead)).append(char(code.trail));
            return std::nullopt;
        }
    }
    if (const int pointer = index::gb18030Pointer(c); pointer >= 0) {
        const int trail = pointer % 190;
        out.append(char(pointer / 190 + 0x81)).append(char(trail + (trail < 0x3F ? 0x40 : 0x41)));
        return std::nullopt;
    }
    if (gbk)
        return c;
    std::uint32_t pointer = index::gb18030RangesPointer(c);
    const std::uint32_t byte1 = pointer / (10 * 126 * 10);
    pointer %= 10 * 126 * 10;
    const std::uint32_t byte2 = pointer / (10 * 126);
    pointer %= 10 * 126;
    const std::uint32_t byte3 = pointer / 10;
    const std::uint32_t byte4 = pointer % 10;
    out.append(char(byte1 + 0x81)).append(char(byte2 + 0x30)).append(char(byte3 + 0x81)).append(char(byte4 + 0x30));
    return std::nullopt;
}

} // namespace kestrova::encoding
