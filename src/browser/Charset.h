#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kestrova {

// The encoding label a page declares: the charset of its Content-Type header, else its byte-order
// mark, else a <meta> in its first 1024 bytes; empty when it declares none. (HtmlLinks.h gives
// contentType its default.)
QByteArray declaredCharset(QByteArrayView page, QByteArrayView contentType);

// A page's bytes as UTF-8, decoded from the encoding it declares, as a browser decodes them; pages that
// declare none are read as UTF-8. Holds the decoded bytes when the page needed converting, so it is
// neither copied nor moved.
class DecodedPage
{
public:
    DecodedPage(QByteArrayView page, QByteArrayView contentType);
    DecodedPage(const DecodedPage&) = delete;
    DecodedPage& operator=(const DecodedPage&) = delete;

    // The page as UTF-8, less a leading byte-order mark; a view of the page itself when it was UTF-8.
    QByteArrayView utf8() const { return m_utf8; }
    // The encoding a legacy page sends its links' queries in (a QStringEncoder name, or "GBK" for the gbk
    // labels); empty for UTF-8 and UTF-16 pages.
    const QByteArray& queryEncoding() const { return m_queryEncoding; }

private:
    QByteArray m_converted;
    QByteArrayView m_utf8;
    QByteArray m_queryEncoding;
};

} // namespace kestrova
