#include "browser/Charset.h"

#include "browser/encoding/MetaPrescan.h"
#include "browser/encoding/TextCodec.h"

#include <optional>

namespace kestrova {

using encoding::Encoding;

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value after "charset=" in a Content-Type header already lowered, e.g. `charset="gbk"` or `charset=gbk;`.
QByteArray headerCharset(QByteArrayView header, qsizetype from = 0)
{
    const qsizetype at = header.indexOf("charset", from);
    if (at < 0)
        return {};
    qsizetype i = at + 7;
    while (i < header.size() && isAsciiSpace(header[i]))
        ++i;
    if (i >= header.size() || header[i] != '=')
        return headerCharset(header, at + 7);
    ++i;
    while (i < header.size() && isAsciiSpace(header[i]))
        ++i;
    char quote = 0;
    if (i < header.size() && (header[i] == '"' || header[i] == '\'')) {
        quote = header[i];
        ++i;
    }
    const qsizetype start = i;
    while (i < header.size() && header[i] != ';' && (quote ? header[i] != quote : !isAsciiSpace(header[i])))
        ++i;
    return header.sliced(start, i - start).trimmed().toByteArray();
}

struct Sniffed
{
    QByteArray label;
    Encoding encoding = Encoding::Utf8;
    qsizetype byteOrderMark = 0;
};

// HTML's encoding sniffing, less what only a browser's user can do (override it) or guess.
Sniffed sniff(QByteArrayView page, QByteArrayView contentType)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return {QByteArrayLiteral("utf-8"), Encoding::Utf8, 3};
    if (page.startsWith("\xFE\xFF"))
        return {QByteArrayLiteral("utf-16be"), Encoding::Utf16Be, 2};
    if (page.startsWith("\xFF\xFE"))
        return {QByteArrayLiteral("utf-16le"), Encoding::Utf16Le, 2};
    // A header label no encoding has is passed over, as if the header named none.
    const QByteArray label = headerCharset(contentType.toByteArray().toLower());
    if (const std::optional<Encoding> fromHeader = encoding::encodingForLabel(label))
        return {label, *fromHeader, 0};
    if (const std::optional<encoding::MetaCharset> meta = encoding::prescanMetaCharset(page))
        return {meta->label, meta->encoding, 0};
    return {};
}

} // namespace

QByteArray declaredCharset(QByteArrayView page, QByteArrayView contentType)
{
    return sniff(page, contentType).label;
}

DecodedPage::DecodedPage(QByteArrayView page, QByteArrayView contentType)
{
    const Sniffed sniffed = sniff(page, contentType);
    m_encoding = sniffed.encoding;
    const QByteArrayView body = page.sliced(sniffed.byteOrderMark);
    // UTF-8 goes to the parser as it is, which reads UTF-8 itself.
    if (m_encoding == Encoding::Utf8) {
        m_utf8 = body;
    } else {
        m_converted = encoding::decodeToUtf8(m_encoding, body);
        m_utf8 = m_converted;
    }
    if (const Encoding output = encoding::outputEncoding(m_encoding); output != Encoding::Utf8)
        m_queryEncoding = encoding::encodingName(output);
}

} // namespace kestrova
