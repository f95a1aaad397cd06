#pragma once

#include "browser/UrlParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrova {

// Resolves a page's href attributes as a browser's href getter does. Most links of a result page are
// written exactly as the browser would serialize them, and take a fast path over their bytes; the rest
// take the full parse (UrlParser for http(s), QUrl for other schemes and pages that are no http(s) page).
class HrefResolver
{
public:
    // queryEncoding is the page's legacy encoding (a label of the Encoding Standard), empty for UTF-8:
    // such a page sends the query of its links in that encoding.
    HrefResolver(const QUrl& base, const QByteArray& queryEncoding);
    // Resolves against the address a <base href> gave, if it is an http(s) address, else the page's.
    HrefResolver(const QUrl& page, const QByteArray& queryEncoding, const QString& baseHref);

    // Resolves an href attribute's UTF-8 value as a browser's href getter does; an address that does not
    // parse is returned as written.
    QString resolve(QByteArrayView utf8) const;

private:
    // The full parse, for any address the fast paths are unsure of.
    QString resolveInFull(const QString& written) const;
    // An address of another scheme with the backslashes its scheme reads as slashes turned and, on a
    // legacy page, its query in the page's encoding.
    QString clean(QString reference) const;
    // Addresses of other schemes (and pages that are no http(s) page) go through QUrl.
    std::optional<QUrl> parseOther(const QString& reference) const;
    // A page in a legacy encoding sends the query of its links in that encoding.
    QString encodeQuery(const QString& reference, qsizetype queryAt, qsizetype queryEnd) const;
    QueryEncoding* encoding() const { return m_queryEncoding ? &*m_queryEncoding : nullptr; }
    void setWebBase(std::optional<WebUrl> base);

    QUrl m_base;
    std::optional<WebUrl> m_webBase;
    QString m_origin; // what the serializer writes of m_webBase before its path
    mutable std::optional<QueryEncoding> m_queryEncoding;
};

} // namespace kestrova
