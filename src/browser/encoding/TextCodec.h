#pragma once

#include "browser/encoding/Codecs.h"
#include "browser/encoding/Encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace kestrova::encoding {

// The bytes, whole, as the encoding's decoder reads them, in UTF-8; errors become U+FFFD. A byte-order mark
// is no concern of this: it is read as the encoding reads those bytes.
QByteArray decodeToUtf8(Encoding encoding, QByteArrayView bytes);

// An encoding's encoder, for one text at a time (ISO-2022-JP's keeps its state from one code point to the
// next). UTF-16 and replacement write UTF-8, their output encoding.
class Encoder
{
public:
    explicit Encoder(Encoding encoding);

    // Appends the bytes of one scalar value; returns the error's code point when the encoding has none.
    EncodeError encode(char32_t c, QByteArray& out);
    // The end of the text.
    void finish(QByteArray& out);

private:
    Encoding m_encoding;
    const char16_t* m_singleByte;
    Iso2022JpEncoder m_iso2022Jp;
};

// Calls f with each scalar value of the text, a lone surrogate as U+FFFD.
template <typename F> void forEachScalarValue(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            f(QChar::surrogateToUcs4(unit, text[++i].unicode()));
        else
            f(QChar::isSurrogate(unit) ? char32_t(0xFFFD) : char32_t(unit));
    }
}

// The standard's "encode" as forms use it: what the encoding cannot write becomes "&#N;".
QByteArray encodeWithCharacterReferences(Encoding encoding, QStringView text);

} // namespace kestrova::encoding
