#include "browser/UrlParser.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace kestrova {

namespace {

enum class UrlPart { Path, Query, Fragment };

bool mustEscape(char16_t c, UrlPart part)
{
    if (c <= 0x20 || c == 0x7F || c == u'"' || c == u'<' || c == u'>')
        return true;
    switch (part) {
    case UrlPart::Path:
        return c == u'`' || c == u'{' || c == u'}' || c == u'|' || c == u'^';
    case UrlPart::Query:
        return c == u'\'';
    case UrlPart::Fragment:
        return c == u'`';
    }
    return false;
}

QString escape(QStringView text, UrlPart part)
{
    if (std::none_of(text.begin(), text.end(),
                     [part](QChar c) { return c.unicode() >= 0x80 || mustEscape(c.unicode(), part); }))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80 && !mustEscape(c.unicode(), part)) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (c.isHighSurrogate() && j < text.size() && text[j].isLowSurrogate())
            ++j;
        const QByteArray bytes = c.unicode() < 0x80 ? QByteArray(1, char(c.unicode())) : text.sliced(i, j - i).toUtf8();
        for (const char byte : bytes)
            out += u'%' + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
        i = j - 1;
    }
    return out;
}

bool isDotSegment(QStringView segment, bool twoDots)
{
    const QString lowered = segment.toString().toLower().replace(u"%2e"_qs, u"."_qs);
    return lowered == (twoDots ? u".."_qs : u"."_qs);
}

// Resolves "." and ".." segments (written plainly or as %2e) of an absolute path.
QString normalizePath(QStringView path)
{
    // Most paths have no dot segment at all.
    if (!path.contains(u"/."_qs) && !path.contains(u"%2e"_qs, Qt::CaseInsensitive))
        return path.toString();
    QStringList out;
    const QList<QStringView> segments = path.sliced(1).split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        if (isDotSegment(segments[i], true)) {
            if (!out.isEmpty())
                out.removeLast();
            if (last)
                out.append(QString());
        } else if (isDotSegment(segments[i], false)) {
            if (last)
                out.append(QString());
        } else {
            out.append(segments[i].toString());
        }
    }
    return u'/' + out.join(u'/');
}

// userinfo@host:port, with the host in its ASCII form and a default port dropped; nullopt when invalid.
std::optional<QString> parseAuthority(QStringView authority, const QString& scheme)
{
    // A plain lower-case host name is its own serialization; anything else (upper case, port, user,
    // international or numeric host) goes through QUrl.
    const bool plain = !authority.isEmpty() && std::all_of(authority.begin(), authority.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    });
    const qsizetype lastLabel = authority.lastIndexOf(u'.') + 1;
    if (plain && lastLabel < authority.size() && !authority[lastLabel].isDigit())
        return authority.toString();
    QUrl url;
    url.setScheme(scheme);
    url.setAuthority(authority.toString(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    QString out;
    if (!url.userInfo().isEmpty())
        out += url.userInfo(QUrl::FullyEncoded) + u'@';
    const QString host = url.host(QUrl::FullyEncoded);
    out += host.contains(u':') ? u'[' + host + u']' : host;
    const int port = url.port();
    if (port >= 0 && !(port == 80 && scheme == u"http") && !(port == 443 && scheme == u"https"))
        out += u':' + QString::number(port);
    return out;
}

} // namespace

bool isSpecialScheme(QStringView scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 || scheme.compare(u"https", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"ftp", Qt::CaseInsensitive) == 0 || scheme.compare(u"ws", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"wss", Qt::CaseInsensitive) == 0 || scheme.compare(u"file", Qt::CaseInsensitive) == 0;
}

// The scheme a reference names, or an empty view for a relative reference.
QStringView schemeOf(QStringView reference)
{
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const QChar c = reference[i];
        if (c == u':')
            return i > 0 ? reference.first(i) : QStringView();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool allowed = letter || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
        if (!allowed)
            return {};
    }
    return {};
}

bool isWebScheme(QStringView scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

QString WebUrl::serialize() const
{
    QString out = scheme + u"://"_qs + authority + path;
    if (query)
        out += u'?' + *query;
    if (fragment)
        out += u'#' + *fragment;
    return out;
}

std::optional<WebUrl> parseWebUrl(QStringView input, const WebUrl* base)
{
    WebUrl url;
    QStringView rest = input;
    const QStringView scheme = schemeOf(input);
    if (!scheme.isEmpty()) {
        if (!isWebScheme(scheme))
            return std::nullopt;
        url.scheme = scheme.toString().toLower();
        rest = input.sliced(scheme.size() + 1);
        // "http:page.htm" on an http page is relative; otherwise any number of slashes leads the host.
        if (base && url.scheme == base->scheme && !rest.startsWith(u'/'))
            url.scheme.clear();
        else
            while (rest.startsWith(u'/'))
                rest = rest.sliced(1);
    } else if (!base) {
        return std::nullopt;
    }
    QString restOwned = url.scheme.isEmpty() ? rest.toString() : u"//"_qs + rest.toString();
    if (url.scheme.isEmpty())
        url.scheme = base->scheme;

    qsizetype fragmentAt = restOwned.indexOf(u'#');
    if (fragmentAt >= 0) {
        url.fragment = escape(QStringView(restOwned).sliced(fragmentAt + 1), UrlPart::Fragment);
        restOwned.truncate(fragmentAt);
    }
    const qsizetype queryAt = restOwned.indexOf(u'?');
    std::optional<QString> query;
    if (queryAt >= 0) {
        query = escape(QStringView(restOwned).sliced(queryAt + 1), UrlPart::Query);
        restOwned.truncate(queryAt);
    }
    const QStringView path = restOwned;

    if (path.startsWith(u"//")) {
        const QStringView afterSlashes = path.sliced(2);
        qsizetype slash = afterSlashes.indexOf(u'/');
        const QStringView authority = slash < 0 ? afterSlashes : afterSlashes.first(slash);
        const std::optional<QString> parsed = parseAuthority(authority, url.scheme);
        if (!parsed)
            return std::nullopt;
        url.authority = *parsed;
        url.path = normalizePath(escape(slash < 0 ? u"/"_qs : afterSlashes.sliced(slash).toString(), UrlPart::Path));
        url.query = query;
        return url;
    }
    if (!base)
        return std::nullopt;
    url.authority = base->authority;
    if (path.isEmpty()) {
        url.path = base->path;
        url.query = queryAt >= 0 ? query : base->query;
        return url;
    }
    const QString escaped = escape(path, UrlPart::Path);
    if (path.startsWith(u'/'))
        url.path = normalizePath(escaped);
    else
        url.path = normalizePath(QStringView(base->path).first(base->path.lastIndexOf(u'/') + 1).toString() + escaped);
    url.query = query;
    return url;
}

} // namespace kestrova
