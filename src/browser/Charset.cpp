#include "browser/Charset.h"

#include "browser/LegacyCodec.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>

namespace kestrova {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

QByteArray trimmedLower(QByteArrayView label)
{
    return label.trimmed().toByteArray().toLower();
}

// Reads the value after "charset" in text already lowered, e.g. `charset="gbk"` or `charset=gbk;`.
QByteArray charsetAfter(QByteArrayView text, qsizetype from)
{
    const qsizetype at = text.indexOf("charset", from);
    if (at < 0)
        return {};
    qsizetype i = at + 7;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    if (i >= text.size() || text[i] != '=')
        return charsetAfter(text, at + 7);
    ++i;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    char quote = 0;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        quote = text[i];
        ++i;
    }
    const qsizetype start = i;
    while (i < text.size() && text[i] != ';' && text[i] != '>' &&
           (quote ? text[i] != quote : !isAsciiSpace(text[i]) && text[i] != '"' && text[i] != '\'' && text[i] != '/'))
        ++i;
    return text.sliced(start, i - start).trimmed().toByteArray();
}

// The <meta charset> or <meta http-equiv content="...; charset=..."> among the first 1024 bytes,
// skipping comments, as a browser's pre-scan does.
QByteArray metaCharset(QByteArrayView page)
{
    const QByteArray head = page.first(std::min<qsizetype>(page.size(), 1024)).toByteArray().toLower();
    qsizetype i = 0;
    while (i < head.size()) {
        if (head.sliced(i).startsWith("<!--")) {
            const qsizetype end = head.indexOf("-->", i + 4);
            if (end < 0)
                return {};
            i = end + 3;
            continue;
        }
        if (head.sliced(i).startsWith("<meta") && i + 5 < head.size() &&
            (isAsciiSpace(head[i + 5]) || head[i + 5] == '/')) {
            qsizetype end = head.indexOf('>', i);
            if (end < 0)
                end = head.size();
            const QByteArray found = charsetAfter(QByteArrayView(head).sliced(i, end - i), 0);
            if (!found.isEmpty())
                return found;
            i = end;
            continue;
        }
        ++i;
    }
    return {};
}

// The name a decoder should be asked for: browsers read every GB label with the GB18030 decoder and
// the Latin-1 labels as windows-1252. Empty for UTF-8.
QByteArray decoderName(const QByteArray& label)
{
    static const char* const utf8[] = {"utf-8",         "utf8",          "unicode-1-1-utf-8",
                                       "unicode11utf8", "unicode20utf8", "x-unicode20utf8"};
    static const char* const gb[] = {"gbk",   "gb2312",   "gb_2312",         "gb_2312-80", "chinese",
                                     "x-gbk", "csgb2312", "csiso58gb231280", "iso-ir-58",  "gb18030"};
    static const char* const latin[] = {"iso-8859-1", "iso8859-1",    "latin1",   "l1",         "ascii",
                                        "us-ascii",   "cp1252",       "cp819",    "ibm819",     "iso88591",
                                        "iso_8859-1", "windows-1252", "x-cp1252", "csisolatin1"};
    if (label.isEmpty())
        return {};
    for (const char* name : utf8)
        if (label == name)
            return {};
    for (const char* name : gb)
        if (label == name)
            return QByteArrayLiteral("GB18030");
    for (const char* name : latin)
        if (label == name)
            return QByteArrayLiteral("windows-1252");
    // A page cannot switch to UTF-16 from inside itself; only its byte-order mark can.
    if (label.startsWith("utf-16") || label == "unicode" || label == "ucs-2")
        return {};
    return label;
}

// A browser's GB decoder reads a byte 0x80 that starts a character as the euro sign, where ICU's GB18030
// has no character. Such bytes are written as GB18030's own two bytes for it (A2 E3) before decoding;
// 0x80 as the second byte of a two-byte character stays as it is.
QByteArray withGbEuroSigns(QByteArrayView page)
{
    const auto isLead = [](uchar byte) { return byte >= 0x81 && byte <= 0xFE; };
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < page.size();) {
        const uchar byte = uchar(page[i]);
        if (byte == 0x80) {
            if (out.isEmpty())
                out.reserve(page.size() + 16);
            out.append(page.sliced(copied, i - copied)).append("\xA2\xE3");
            copied = ++i;
        } else if (!isLead(byte) || i + 1 == page.size()) {
            ++i;
        } else if (const uchar second = uchar(page[i + 1]); second >= 0x30 && second <= 0x39) {
            // Four bytes when the third and fourth fit; else the lead alone is an error.
            const bool four = i + 3 < page.size() && isLead(uchar(page[i + 2])) && uchar(page[i + 3]) >= 0x30 &&
                              uchar(page[i + 3]) <= 0x39;
            i += four ? 4 : 1;
        } else {
            // Two bytes, but an ASCII byte that cannot be a second byte is read again on its own.
            const bool twoBytes = (second >= 0x40 && second <= 0x7E) || second >= 0x80;
            i += twoBytes ? 2 : 1;
        }
    }
    if (copied == 0)
        return {};
    out.append(page.sliced(copied));
    return out;
}

} // namespace

QByteArray declaredCharset(QByteArrayView page, QByteArrayView contentType)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return QByteArrayLiteral("utf-8");
    if (page.startsWith("\xFF\xFE"))
        return QByteArrayLiteral("utf-16le");
    if (page.startsWith("\xFE\xFF"))
        return QByteArrayLiteral("utf-16be");
    const QByteArray header = contentType.toByteArray().toLower();
    QByteArray label = charsetAfter(header, 0);
    if (label.isEmpty())
        label = metaCharset(page);
    return trimmedLower(label);
}

DecodedPage::DecodedPage(QByteArrayView page, QByteArrayView contentType) : m_utf8(page)
{
    const QByteArray label = declaredCharset(page, contentType);
    if (label == "utf-16le" || label == "utf-16be") {
        QStringDecoder decoder(label == "utf-16le" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        m_converted = QString(decoder(page.sliced(2))).toUtf8();
        m_utf8 = m_converted;
    } else if (const QByteArray name = decoderName(label); !name.isEmpty()) {
        if (const LegacyCodec codec(name.constData()); codec.isValid()) {
            const QByteArray mended = name == "GB18030" ? withGbEuroSigns(page) : QByteArray();
            m_converted = codec.decode(mended.isNull() ? page : QByteArrayView(mended)).toUtf8();
            m_utf8 = m_converted;
            // The gbk labels name gb18030 with one difference, which shows only when encoding a query.
            m_queryEncoding = name == "GB18030" && label != "gb18030" ? QByteArrayLiteral("GBK") : name;
        }
    }
    if (m_utf8.startsWith("\xEF\xBB\xBF"))
        m_utf8 = m_utf8.sliced(3);
}

} // namespace kestrova
