#pragma once

#include "browser/encoding/Encoding.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// An http(s) URL record of the URL standard, each part kept in its serialized form.
struct WebUrl
{
    QString scheme; // "http" or "https"
    QString username;
    QString password;
    QString host;
    int port = -1; // -1 for the scheme's default port
    QString path;  // "/" + each segment, "" for an empty list
    std::optional<QString> query;
    std::optional<QString> fragment;

    // scheme://userinfo@host:port, what the URL serializer writes before the path.
    QString schemeAndAuthority() const;
    QString serialize() const;
};

// A page's legacy encoding (its charset is not UTF-8), in which the query of its addresses is sent.
// What the encoding cannot hold goes as an HTML character reference, as the URL standard says.
class QueryEncoding
{
public:
    // name is any label of the Encoding Standard ("GBK", "gb18030", "Big5", "windows-1252", ...); UTF-16 and
    // replacement write UTF-8.
    explicit QueryEncoding(const QByteArray& name);
    bool isValid() const { return m_encoding.has_value(); }
    // Appends a whole query in the encoding, percent-encoded with the special-query set.
    void append(QStringView text, QString& out);

private:
    std::optional<encoding::Encoding> m_encoding;
};

// The URL standard's basic URL parser, for the special schemes http and https: the input with no
// scheme resolves against base (null for none). Returns nullopt on failure, or when the result would
// have another scheme. query, when set, is the page's legacy encoding.
std::optional<WebUrl> parseWebUrl(QStringView input, const WebUrl* base, QueryEncoding* query = nullptr);

// The scheme a reference names, or an empty view for a relative reference.
QStringView schemeOf(QStringView reference);

// http or https, in any case.
bool isWebScheme(QStringView scheme);

// A scheme the URL standard calls special (http, https, ftp, ws, wss, file), in any case.
bool isSpecialScheme(QStringView scheme);

} // namespace kestrova
