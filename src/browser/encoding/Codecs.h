#pragma once

#include "browser/encoding/Utf8Output.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The Encoding Standard's decoders and encoders, one file an encoding (or a family of them).
//
// A decoder reads a whole input, its end included, and writes what it decodes as UTF-8, each error as
// U+FFFD (the standard's replacement mode). An encoder takes one scalar value and appends its bytes; what
// the encoding cannot write comes back as the error's code point, nothing of it appended.
namespace kestrova::encoding {

using EncodeError = std::optional<char32_t>;

void decodeUtf8(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeUtf8(char32_t c, QByteArray& out);

void decodeUtf16(QByteArrayView bytes, bool bigEndian, Utf8Output& out);

// The single-byte encodings: index holds the code points of bytes 0x80 to 0xFF, 0 where a byte has none.
void decodeSingleByte(QByteArrayView bytes, const char16_t* index, Utf8Output& out);
EncodeError encodeSingleByte(char32_t c, const char16_t* index, QByteArray& out);
void decodeXUserDefined(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeXUserDefined(char32_t c, QByteArray& out);

// gb18030 and GBK share the decoder; GBK's encoder writes the euro sign as 0x80 and no four-byte codes.
void decodeGb18030(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeGb18030(char32_t c, bool gbk, QByteArray& out);

void decodeBig5(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeBig5(char32_t c, QByteArray& out);

void decodeEucKr(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeEucKr(char32_t c, QByteArray& out);

void decodeEucJp(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeEucJp(char32_t c, QByteArray& out);

void decodeShiftJis(QByteArrayView bytes, Utf8Output& out);
EncodeError encodeShiftJis(char32_t c, QByteArray& out);

void decodeIso2022Jp(QByteArrayView bytes, Utf8Output& out);
// ISO-2022-JP's encoder switches between its character sets with escapes, and keeps the current one.
class Iso2022JpEncoder
{
public:
    EncodeError encode(char32_t c, QByteArray& out);
    // The end of the input: back to ASCII, so that what follows the text reads as ASCII.
    void finish(QByteArray& out);

private:
    enum class State { Ascii, Roman, Jis0208 };
    State m_state = State::Ascii;
};

// The replacement encoding's decoder: one U+FFFD for any input, nothing for none.
void decodeReplacement(QByteArrayView bytes, Utf8Output& out);

} // namespace kestrova::encoding
