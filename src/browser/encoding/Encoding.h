#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kestrova::encoding {

// The encodings of the Encoding Standard, each with its decoder and encoder.
enum class Encoding {
    Utf8,
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_8I,
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    XMacCyrillic,
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
    Replacement,
    Utf16Be,
    Utf16Le,
    XUserDefined,
};

// The encoding a label names, any case, less the ASCII white space around it; nullopt for a label the
// standard does not know.
std::optional<Encoding> encodingForLabel(QByteArrayView label);

// The encoding's name, as document.characterSet gives it ("UTF-8", "GBK", "Big5", "windows-1252", ...).
QByteArray encodingName(Encoding encoding);

// The encoding forms and addresses are written in: UTF-8 for UTF-16 and replacement, which cannot encode.
Encoding outputEncoding(Encoding encoding);

} // namespace kestrova::encoding
