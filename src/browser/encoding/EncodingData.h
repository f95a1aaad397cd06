#pragma once

#include "browser/encoding/Encoding.h"

#include <cstdint>

// The Encoding Standard's indexes and labels (third_party/encoding-standard), compiled in by
// tools/generate-encoding-tables. An index entry of 0 is a pointer with no code point.
namespace kestrova::encoding::data {

inline constexpr int gb18030Size = 23940;
inline constexpr int big5Size = 19782;
inline constexpr int eucKrSize = 23750;
inline constexpr int jis0208Size = 11104;
inline constexpr int jis0212Size = 7211;
inline constexpr int gb18030RangeCount = 207;
inline constexpr int iso2022JpKatakanaSize = 63;

extern const char16_t gb18030[gb18030Size];
// Big5's code points less 0x20000 where big5Plane2 has the pointer's bit: those lie in plane 2.
extern const char16_t big5[big5Size];
extern const std::uint8_t big5Plane2[(big5Size + 7) / 8];
extern const char16_t eucKr[eucKrSize];
extern const char16_t jis0208[jis0208Size];
extern const char16_t jis0212[jis0212Size];
extern const char16_t iso2022JpKatakana[iso2022JpKatakanaSize];

struct Gb18030Range
{
    std::uint32_t pointer;
    char32_t codePoint;
};
extern const Gb18030Range gb18030Ranges[gb18030RangeCount];

// The 128 code points of bytes 0x80 to 0xFF of a single-byte encoding; nullptr for the others.
const char16_t* singleByteIndex(Encoding encoding);

struct Label
{
    const char* label;
    Encoding encoding;
};
inline constexpr int labelCount = 228;
// Sorted by label, bytewise.
extern const Label labels[labelCount];

} // namespace kestrova::encoding::data
