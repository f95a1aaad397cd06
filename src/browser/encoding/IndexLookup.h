#pragma once

#include <cstdint>

// The Encoding Standard's lookups in its indexes. A code point of 0 is a pointer with no code point, and a
// pointer of -1 a code point the index does not hold.
namespace kestrova::encoding::index {

char32_t gb18030CodePoint(int pointer);
char32_t big5CodePoint(int pointer);
char32_t eucKrCodePoint(int pointer);
char32_t jis0208CodePoint(int pointer);
char32_t jis0212CodePoint(int pointer);
char32_t iso2022JpKatakanaCodePoint(int pointer);

// "index gb18030 ranges code point" and "... pointer": the four-byte codes.
char32_t gb18030RangesCodePoint(std::uint32_t pointer);
std::uint32_t gb18030RangesPointer(char32_t codePoint);

// The first pointer of the code point, as the encoders take them (built on first use).
int gb18030Pointer(char32_t codePoint);
int eucKrPointer(char32_t codePoint);
int jis0208Pointer(char32_t codePoint);
// "index Shift_JIS pointer": index jis0208 less pointers 8272 to 8835, which repeat others.
int shiftJisPointer(char32_t codePoint);
// "index Big5 pointer": the Hong Kong extensions (pointers below (0xA1 - 0x81) * 157) are decoded but never
// written, and six code points take their last pointer.
int big5Pointer(char32_t codePoint);
int singleBytePointer(const char16_t* index, char32_t codePoint);

} // namespace kestrova::encoding::index
