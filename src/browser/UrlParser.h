#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// An http(s) address split the way a browser keeps it: every part already escaped as the browser
// serializes it, escapes that the page wrote kept exactly as written (QUrl would normalize them).
struct WebUrl
{
    QString scheme; // lower case
    QString authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    // The address as a browser's href getter gives it.
    QString serialize() const;
};

// Parses an http(s) reference, absolute or relative to base, as a browser's URL parser does for these
// schemes; nullopt when it is no valid http(s) address.
std::optional<WebUrl> parseWebUrl(QStringView input, const WebUrl* base);

// The scheme a reference names, or an empty view for a relative reference.
QStringView schemeOf(QStringView reference);

// http or https, in any case.
bool isWebScheme(QStringView scheme);

// A scheme the URL standard calls special (http, https, ftp, ws, wss, file), in any case.
bool isSpecialScheme(QStringView scheme);

} // namespace kestrova
