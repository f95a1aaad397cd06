#include "search/engines/BingClickTracking.h"

#include "browser/HtmlLinks.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>
#include <optional>
#include <string>

namespace kestrova {

namespace {

bool IsEngineHost(const QString& host)
{
    // QUrl has already lower-cased the host; a suffix test on ".bing.com" keeps out evilbing.com and
    // bing.com.evil.example alike.
    return host == u"bing.com" || host.endsWith(u".bing.com");
}

int Base64UrlValue(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'-')
        return 62;
    if (c == u'_')
        return 63;
    return -1;
}

// Strict base64url: only the URL-safe alphabet, padding either absent or complete, no stray bits in the
// last character. Qt's decoder is more forgiving than that, so this one is written out.
std::optional<QByteArray> DecodeBase64Url(QStringView text)
{
    qsizetype padding = 0;
    while (padding < 2 && text.endsWith(u'='))
        text.chop(1), ++padding;
    if (text.size() % 4 == 1)
        return std::nullopt;
    if (padding > 0 && (text.size() + padding) % 4 != 0)
        return std::nullopt;

    QByteArray bytes;
    bytes.reserve(text.size() * 3 / 4);
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        const int value = Base64UrlValue(c.unicode());
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xFF));
        }
    }
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

// Whether the address is an absolute http(s) one whose path cannot come out of QUrl as "/ck/a": a path of
// letters, digits and delimiters alone, with no escape and no dot segment, keeps its text through parsing.
// Most links on a page are told apart here without any QUrl work.
bool CannotBeRedirect(QStringView address)
{
    qsizetype at = 0;
    if (address.startsWith(u"https://"))
        at = 8;
    else if (address.startsWith(u"http://"))
        at = 7;
    else
        return false;
    while (at < address.size() && address[at] != u'/' && address[at] != u'?' && address[at] != u'#')
        ++at;
    qsizetype end = at;
    for (; end < address.size() && address[end] != u'?' && address[end] != u'#'; ++end) {
        const char16_t c = address[end].unicode();
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          (c < 0x80 && std::char_traits<char>::find("/-_~!$&'()*+,;=:@", 17, char(c)));
        if (!kept)
            return false;
    }
    return address.sliced(at, end - at) != u"/ck/a";
}

} // namespace

bool MayBeEngineRedirect(QStringView address)
{
    if (address.contains(u"/ck/"))
        return true;
    // What resolving an href can turn into "/ck/" (an escape, a backslash, a tab or line break it drops)
    // is taken as maybe one too; any other text cannot become that path.
    return std::any_of(address.begin(), address.end(),
                       [](QChar c) { return c == u'%' || c == u'\\' || c.unicode() < 0x20; });
}

QString UnwrapEngineRedirect(const QString& address, const QUrl& pageAddress)
{
    if (CannotBeRedirect(address))
        return address;
    // The browser hands over absolute addresses, but a protocol-relative one is resolved here all the same.
    const QUrl url = pageAddress.resolved(QUrl(address));
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || !IsEngineHost(url.host()) ||
        url.path(QUrl::FullyEncoded) != u"/ck/a")
        return address;

    // The target is the first "u" value; a later one never replaces it.
    const QString value = QUrlQuery(url).queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded);
    if (!value.startsWith(u"a1"))
        return address;
    const std::optional<QByteArray> bytes = DecodeBase64Url(QStringView(value).mid(2));
    if (!bytes || bytes->isEmpty())
        return address;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString target = utf8.decode(*bytes);
    if (utf8.hasError())
        return address;
    // Control characters (a NUL, a line break) cannot stand in an address, so such a value was no target.
    if (std::any_of(target.cbegin(), target.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return address;

    // The target is read as the browser reads an href on this page: serialized, so blanks, "<" and ">" come
    // out escaped and what the row shows is what a double click opens. Only a web address is taken.
    const QString resolved = ResolveHref(target, pageAddress);
    if (!resolved.startsWith(u"https://") && !resolved.startsWith(u"http://"))
        return address;
    const QUrl resolvedUrl(resolved);
    if (!resolvedUrl.isValid() || resolvedUrl.host().isEmpty())
        return address;
    return resolved;
}

} // namespace kestrova
