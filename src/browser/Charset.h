#pragma once

#include "browser/encoding/Encoding.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kestrova {

// The encoding label that decides how a page is read: its byte-order mark's, else the charset of its
// Content-Type header when that names an encoding, else that of the <meta> HTML's prescan finds in its first
// 1024 bytes; empty when there is none. (HtmlLinks.h gives contentType its default.)
QByteArray declaredCharset(QByteArrayView page, QByteArrayView contentType);

// A page's bytes as UTF-8, decoded by the Encoding Standard's decoder of the encoding a browser picks for it:
// the byte-order mark's, the Content-Type header's charset, the prescan's <meta> (where a UTF-16 label means
// UTF-8, as bytes that parse as HTML cannot be UTF-16), else UTF-8. Holds the decoded bytes when the page
// needed converting, so it is neither copied nor moved.
class DecodedPage
{
public:
    DecodedPage(QByteArrayView page, QByteArrayView contentType);
    DecodedPage(const DecodedPage&) = delete;
    DecodedPage& operator=(const DecodedPage&) = delete;

    // The page as UTF-8, less a leading byte-order mark; a view of the page itself when it was UTF-8.
    QByteArrayView utf8() const { return m_utf8; }
    encoding::Encoding encoding() const { return m_encoding; }
    // The encoding a legacy page sends its links' queries in, by its name in the Encoding Standard ("GBK",
    // "gb18030", "Big5", "windows-1252", ...); empty where that is UTF-8 (UTF-8, UTF-16 and replacement pages).
    const QByteArray& queryEncoding() const { return m_queryEncoding; }

private:
    QByteArray m_converted;
    QByteArrayView m_utf8;
    encoding::Encoding m_encoding = encoding::Encoding::Utf8;
    QByteArray m_queryEncoding;
};

} // namespace kestrova
