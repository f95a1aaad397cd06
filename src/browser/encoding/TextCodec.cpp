/*
 * Routes whole texts and single code points to the codec of their encoding. Both directions try
 * the single-byte table first and fall back to a switch, whose default is UTF-8. Decoders write
 * into one Utf8Output sized from the input, while encoders append to the caller's array and hand
 * back a code point they cannot write. An Encoder needs its finish() call after the last code
 * point.
 */
#include "browser/encoding/TextCodec.h"

#include "browser/encoding/EncodingData.h"

namespace kestrova::encoding {

QByteArray decodeToUtf8(Encoding encoding, QByteArrayView bytes)
{
    Utf8Output out(bytes.size());
    // A null index means that the encoding is not table-driven, and the switch decides.
    if (const char16_t* index = data::singleByteIndex(encoding)) {
        decodeSingleByte(bytes, index, out);
        return std::move(out).finish();
    }
    switch (encoding) {
    case Encoding::Gbk:
    case Encoding::Gb18030:
        decodeGb18030(bytes, out);
        break;
    case Encoding::Big5:
        decodeBig5(bytes, out);
        break;
    case Encoding::EucJp:
        decodeEucJp(bytes, out);
        break;
    case Encoding::Iso2022Jp:
        decodeIso2022Jp(bytes, out);
        break;
    case Encoding::ShiftJis:
        decodeShiftJis(bytes, out);
        break;
    case Encoding::EucKr:
        decodeEucKr(bytes, out);
        break;
    case Encoding::Replacement:
        decodeReplacement(bytes, out);
        break;
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
        decodeUtf16(bytes, encoding == Encoding::Utf16Be, out);
        break;
    case Encoding::XUserDefined:
        decodeXUserDefined(bytes, out);
        break;
    default:
        decodeUtf8(bytes, out);
        break;
    }
    // finish() can be called on an rvalue only, because it gives its buffer away after cutting it
    // to the length written.
    return std::move(out).finish();
}

// m_singleByte is looked up from m_encoding, not from the argument, so m_encoding has to stay
// declared first in the class.
Encoder::Encoder(Encoding encoding)
    : m_encoding(outputEncoding(encoding)), m_singleByte(data::singleByteIndex(m_encoding))
{}

EncodeError Encoder::encode(char32_t c, QByteArray& out)
{
    if (m_singleByte)
        return encodeSingleByte(c, m_singleByte, out);
    switch (m_encoding) {
    case Encoding::Gbk:
    case Encoding::Gb18030:
        // Both encodings share this encoder and differ in the flag, whereas their decoder takes
        // none.
        return encodeGb18030(c, m_encoding == Encoding::Gbk, out);
    case Encoding::Big5:
        return encodeBig5(c, out);
    case Encoding::EucJp:
        return encodeEucJp(c, out);
    case Encoding::Iso2022Jp:
        return m_iso2022Jp.encode(c, out);
    case Encoding::ShiftJis:
        return encodeShiftJis(c, out);
    case Encoding::EucKr:
        return encodeEucKr(c, out);
    case Encoding::XUserDefined:
        return encodeXUserDefined(c, out);
    default:
        return encodeUtf8(c, out);
    }
}

void Encoder::finish(QByteArray& out)
{
    // Only the ISO-2022-JP encoder carries state from one code point to the next, so for the
    // others this does nothing.
    if (m_encoding == Encoding::Iso2022Jp)
        m_iso2022Jp.finish(out);
}

QByteArray encodeWithCharacterReferences(Encoding encoding, QStringView text)
{
    Encoder encoder(encoding);
    QByteArray out;
    out.reserve(text.size() * 2);
    forEachScalarValue(text, [&](char32_t c) {
        // In an encoding without the euro sign, U+20AC is written as "&#8364;".
        if (const EncodeError error = encoder.encode(c, out))
            out.append("&#").append(QByteArray::number(uint(*error))).append(';');
    });
    encoder.finish(out);
    return out;
}

} // namespace kestrova::encoding
