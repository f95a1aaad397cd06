/*
 * Looks up code points by pointer and pointers by code point for the decoders and encoders.
 * Pointer lookups read the tables directly. The way back, for the multi-byte indexes, searches a
 * sorted copy that the first call builds and later calls share. The four-byte gb18030 codes are
 * computed from a short table of ranges, and the single-byte encodings are scanned one entry at a
 * time.
 */
#include "browser/encoding/IndexLookup.h"

#include "browser/encoding/EncodingData.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kestrova::encoding::index {

namespace {

// An index turned around, for the encoders: (code point, pointer) sorted by code point, then pointer.
class ReverseIndex
{
public:
    // Entries without a code point, and pointers that keep refuses, are left out. The pointer is
    // the second sort key, so a code point held several times has its pointers in rising order;
    // first and last depend on that.
    template <typename CodePointAt, typename Keep> ReverseIndex(int size, CodePointAt codePointAt, Keep keep)
    {
        m_entries.reserve(size_t(size));
        for (int pointer = 0; pointer < size; ++pointer)
            if (const char32_t c = codePointAt(pointer); c != 0 && keep(pointer))
                m_entries.push_back({c, pointer});
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.codePoint != b.codePoint ? a.codePoint < b.codePoint : a.pointer < b.pointer;
        });
    }

    // The lower bound is the lowest pointer among equal code points, or a different code point
    // when there is none.
    int first(char32_t c) const
    {
        const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), c, below);
        return found != m_entries.end() && found->codePoint == c ? found->pointer : -1;
    }
    // The upper bound lies one past the equal entries, so the answer is the entry before it. The
    // test against begin comes first because nothing precedes the first entry.
    int last(char32_t c) const
    {
        const auto found = std::upper_bound(m_entries.begin(), m_entries.end(), c, above);
        return found != m_entries.begin() && std::prev(found)->codePoint == c ? std::prev(found)->pointer : -1;
    }

private:
    struct Entry
    {
        char32_t codePoint;
        int pointer;
    };
    static bool below(const Entry& entry, char32_t c) { return entry.codePoint < c; }
    static bool above(char32_t c, const Entry& entry) { return c < entry.codePoint; }

    std::vector<Entry> m_entries;
};

constexpr auto everyPointer = [](int) { return true; };

// Answers 0 outside the table, so decoders can pass a computed pointer without checking it. FE FE
// in EUC-KR makes 125 * 190 + 189 = 23939, past the 23750 entries.
char32_t at(const char16_t* table, int size, int pointer)
{
    return pointer >= 0 && pointer < size ? table[pointer] : 0;
}

} // namespace

char32_t gb18030CodePoint(int pointer)
{
    return at(data::gb18030, data::gb18030Size, pointer);
}

char32_t big5CodePoint(int pointer)
{
    if (pointer < 0 || pointer >= data::big5Size || data::big5[pointer] == 0)
        return 0;
    // One bit a pointer, lowest bit first: pointer 10 is bit 2 of byte 1. Empty entries have
    // already returned, so 0x20000 is never added to a 0.
    const bool plane2 = data::big5Plane2[pointer / 8] & (1 << (pointer % 8));
    return data::big5[pointer] + (plane2 ? 0x20000 : 0);
}

char32_t eucKrCodePoint(int pointer)
{
    return at(data::eucKr, data::eucKrSize, pointer);
}

char32_t jis0208CodePoint(int pointer)
{
    return at(data::jis0208, data::jis0208Size, pointer);
}

char32_t jis0212CodePoint(int pointer)
{
    return at(data::jis0212, data::jis0212Size, pointer);
}

char32_t iso2022JpKatakanaCodePoint(int pointer)
{
    return at(data::iso2022JpKatakana, data::iso2022JpKatakanaSize, pointer);
}

char32_t gb18030RangesCodePoint(std::uint32_t pointer)
{
    // These pointers have no code point. Without the test the search would count on from the range
    // before them and make one up.
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
        return 0;
    // This pair is handled apart from the ranges, here and in gb18030RangesPointer, and the two
    // must agree.
    if (pointer == 7457)
        return 0xE7C7;
    const auto* after =
        std::upper_bound(std::begin(data::gb18030Ranges), std::end(data::gb18030Ranges), pointer,
                         [](std::uint32_t p, const data::Gb18030Range& range) { return p < range.pointer; });
    // The last range that starts at or below the pointer holds it, and the distance from its start
    // carries over to the code point. The table's first range must start no higher than any
    // pointer asked for, or there is nothing before after.
    const data::Gb18030Range& range = *std::prev(after);
    return range.codePoint + (pointer - range.pointer);
}

// Has no answer for a miss: it gives a number even for a code point that has a two-byte code.
// encodeGb18030 therefore asks gb18030Pointer first, and has already written ASCII.
std::uint32_t gb18030RangesPointer(char32_t codePoint)
{
    if (codePoint == 0xE7C7)
        return 7457;
    const auto* after =
        std::upper_bound(std::begin(data::gb18030Ranges), std::end(data::gb18030Ranges), codePoint,
                         [](char32_t c, const data::Gb18030Range& range) { return c < range.codePoint; });
    const data::Gb18030Range& range = *std::prev(after);
    return range.pointer + (codePoint - range.codePoint);
}

int gb18030Pointer(char32_t codePoint)
{
    // A local static is built once, on the first call, even when several threads arrive together.
    static const ReverseIndex reverse(data::gb18030Size, gb18030CodePoint, everyPointer);
    return reverse.first(codePoint);
}

int eucKrPointer(char32_t codePoint)
{
    static const ReverseIndex reverse(data::eucKrSize, eucKrCodePoint, everyPointer);
    return reverse.first(codePoint);
}

int jis0208Pointer(char32_t codePoint)
{
    static const ReverseIndex reverse(data::jis0208Size, jis0208CodePoint, everyPointer);
    return reverse.first(codePoint);
}

int shiftJisPointer(char32_t codePoint)
{
    static const ReverseIndex reverse(data::jis0208Size, jis0208CodePoint,
                                      [](int pointer) { return pointer < 8272 || pointer > 8835; });
    return reverse.first(codePoint);
}

int big5Pointer(char32_t codePoint)
{
    // The bound is 32 * 157 = 5024. Lower pointers are dropped while building, so neither first
    // nor last can return one.
    static const ReverseIndex reverse(data::big5Size, big5CodePoint,
                                      [](int pointer) { return pointer >= (0xA1 - 0x81) * 157; });
    switch (codePoint) {
    case 0x2550:
    case 0x255E:
    case 0x2561:
    case 0x256A:
    case 0x5341:
    case 0x5345:
        return reverse.last(codePoint);
    default:
        return reverse.first(codePoint);
    }
}

int singleBytePointer(const char16_t* index, char32_t codePoint)
{
    // 0 would match the entries that mark a byte without a code point. Above 0xFFFF the cast would
    // drop the high bits, and U+100E9 would be found as U+00E9.
    if (codePoint == 0 || codePoint > 0xFFFF)
        return -1;
    const char16_t* found = std::find(index, index + 128, char16_t(codePoint));
    return found == index + 128 ? -1 : int(found - index);
}

} // namespace kestrova::encoding::index
