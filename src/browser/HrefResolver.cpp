#include "browser/HrefResolver.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrova {

namespace {

// Most links of a result page are written exactly as the browser would serialize them. The checks
// below recognize those in one pass over the attribute's bytes; anything they are unsure of (any
// byte outside ASCII among them) takes the full parse.

// Bytes some part of an address escapes or drops, and the backslash that http(s) reads as a slash.
bool mayChange(char c)
{
    static constexpr std::array<bool, 256> table = [] {
        std::array<bool, 256> changes{};
        for (int byte = 0; byte < 256; ++byte)
            changes[size_t(byte)] = byte <= 0x20 || byte >= 0x7F;
        for (const unsigned char c : std::string_view("\"<>`{}|^'\\"))
            changes[c] = true;
        return changes;
    }();
    return table[static_cast<unsigned char>(c)];
}

// A path, query and fragment that serialize as written: no character to escape, no dot segment.
bool isCanonicalTail(QByteArrayView tail)
{
    bool inPath = true;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        if (mayChange(c))
            return false;
        if (c == '?' || c == '#')
            inPath = false;
        else if (inPath && c == '.' && i > 0 && tail[i - 1] == '/')
            return false;
        else if (inPath && c == '%' && i + 2 < tail.size() && tail[i + 1] == '2' &&
                 (tail[i + 2] == 'e' || tail[i + 2] == 'E'))
            return false;
    }
    return true;
}

// "host/..." with a plain lower-case host name and a canonical rest, as it follows "//".
bool isCanonicalHostAndTail(QByteArrayView address)
{
    qsizetype at = 0;
    qsizetype lastLabel = 0;
    for (; at < address.size() && address[at] != '/'; ++at) {
        const char c = address[at];
        if (c == '.')
            lastLabel = at + 1;
        else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    // A host ending in a number or a dot, or a missing path, takes the full parse.
    if (at == 0 || at == address.size() || lastLabel == at || (address[lastLabel] >= '0' && address[lastLabel] <= '9'))
        return false;
    return isCanonicalTail(address.sliced(at));
}

// "http://host/..." or "https://host/...".
bool isCanonicalAbsolute(QByteArrayView reference)
{
    if (reference.startsWith("https://"))
        return isCanonicalHostAndTail(reference.sliced(8));
    return reference.startsWith("http://") && isCanonicalHostAndTail(reference.sliced(7));
}

// "/path..." on an http(s) page: the page's origin in front of a canonical rest.
bool isCanonicalRootRelative(QByteArrayView reference)
{
    return reference.size() > 1 && reference[0] == '/' && reference[1] != '/' && isCanonicalTail(reference);
}

// Less the leading and trailing C0 controls and spaces, and every tab and line break, which browsers drop.
QString stripped(const QString& written)
{
    // Most addresses need nothing done.
    if (std::none_of(written.begin(), written.end(), [](QChar c) { return c.unicode() <= 0x20; }))
        return written;
    qsizetype begin = 0;
    qsizetype end = written.size();
    while (begin < end && written[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && written[end - 1].unicode() <= 0x20)
        --end;
    QString reference;
    reference.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i)
        if (written[i] != u'\t' && written[i] != u'\n' && written[i] != u'\r')
            reference += written[i];
    return reference;
}

// prefix + an ASCII reference, in one allocation.
QString withPrefix(const QString& prefix, QByteArrayView ascii)
{
    QString out;
    out.reserve(prefix.size() + ascii.size());
    out += prefix;
    out += QLatin1StringView(ascii);
    return out;
}

// An address whose path is no path of slashes but opaque text, as about:blank or mailto:...; nothing is
// relative to it but a fragment.
bool hasOpaquePath(const QUrl& url)
{
    return !url.scheme().isEmpty() && !isSpecialScheme(url.scheme()) && url.authority().isEmpty() &&
           !url.path().startsWith(u'/');
}

} // namespace

HrefResolver::HrefResolver(const QUrl& base, const QByteArray& queryEncoding) : m_base(base)
{
    if (!queryEncoding.isEmpty())
        m_queryEncoding.emplace(queryEncoding);
    if (m_queryEncoding && !m_queryEncoding->isValid())
        m_queryEncoding.reset();
    if (isWebScheme(base.scheme()))
        setWebBase(parseWebUrl(base.toString(QUrl::FullyEncoded), nullptr));
}

HrefResolver::HrefResolver(const QUrl& page, const QByteArray& queryEncoding, const QString& baseHref)
    : HrefResolver(page, queryEncoding)
{
    const QStringView scheme = schemeOf(stripped(baseHref));
    if (!m_webBase || !(scheme.isEmpty() || isWebScheme(scheme)))
        return;
    if (std::optional<WebUrl> base = parseWebUrl(baseHref, &*m_webBase, encoding())) {
        setWebBase(std::move(base));
        m_base = QUrl(m_webBase->serialize());
    }
}

QString HrefResolver::resolve(QByteArrayView utf8) const
{
    if (isCanonicalAbsolute(utf8))
        return QString::fromLatin1(utf8);
    if (m_webBase && utf8.startsWith("//") && isCanonicalHostAndTail(utf8.sliced(2)))
        return withPrefix(m_webBase->scheme + u':', utf8);
    if (m_webBase && isCanonicalRootRelative(utf8))
        return withPrefix(m_origin, utf8);
    // QString::fromUtf8 would drop a leading byte-order mark, which is part of the address.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return resolveInFull(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(utf8));
    return resolveInFull(QString::fromUtf8(utf8));
}

QString HrefResolver::resolveInFull(const QString& written) const
{
    const QString reference = stripped(written);
    const QStringView scheme = schemeOf(reference);
    if (m_webBase ? scheme.isEmpty() || isWebScheme(scheme) : isWebScheme(scheme)) {
        const std::optional<WebUrl> url = parseWebUrl(reference, m_webBase ? &*m_webBase : nullptr, encoding());
        return url ? url->serialize() : written;
    }
    const std::optional<QUrl> url = parseOther(clean(reference));
    return url ? url->toString(QUrl::FullyEncoded) : written;
}

QString HrefResolver::clean(QString reference) const
{
    // Most addresses need nothing done.
    if (!m_queryEncoding && !reference.contains(u'\\'))
        return reference;
    const QStringView scheme = schemeOf(reference);
    const bool special = isSpecialScheme(scheme.isEmpty() ? QStringView(m_base.scheme()) : scheme);
    qsizetype queryAt = -1;
    const qsizetype fragmentAt = reference.indexOf(u'#');
    for (qsizetype i = 0; i < (fragmentAt < 0 ? reference.size() : fragmentAt); ++i) {
        if (reference[i] == u'?') {
            queryAt = i;
            break;
        }
        // In the special schemes a backslash is a slash.
        if (special && reference[i] == u'\\')
            reference[i] = u'/';
    }
    // The page's encoding serves the special schemes but ws and wss; the others send their query in UTF-8.
    const QStringView effective = scheme.isEmpty() ? QStringView(m_base.scheme()) : scheme;
    const bool legacyQuery = special && effective.compare(u"ws", Qt::CaseInsensitive) != 0 &&
                             effective.compare(u"wss", Qt::CaseInsensitive) != 0;
    if (m_queryEncoding && legacyQuery && queryAt >= 0)
        reference = encodeQuery(reference, queryAt, fragmentAt < 0 ? reference.size() : fragmentAt);
    return reference;
}

std::optional<QUrl> HrefResolver::parseOther(const QString& reference) const
{
    // A browser keeps such an href as written.
    if (!reference.isEmpty() && !reference.startsWith(u'#') && schemeOf(reference).isEmpty() && hasOpaquePath(m_base))
        return std::nullopt;
    const QUrl relative(reference, QUrl::TolerantMode);
    if (!relative.isValid() && !reference.isEmpty())
        return std::nullopt;
    // An empty reference is the page itself, less its fragment.
    QUrl url = reference.isEmpty() ? m_base.adjusted(QUrl::RemoveFragment) : m_base.resolved(relative);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString HrefResolver::encodeQuery(const QString& reference, qsizetype queryAt, qsizetype queryEnd) const
{
    const QStringView query = QStringView(reference).sliced(queryAt + 1, queryEnd - queryAt - 1);
    if (std::all_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return reference;
    // The whole query at once: ISO-2022-JP's escapes depend on the characters before.
    QString encoded = reference.first(queryAt + 1);
    m_queryEncoding->append(query, encoded);
    encoded += QStringView(reference).sliced(queryEnd);
    return encoded;
}

void HrefResolver::setWebBase(std::optional<WebUrl> base)
{
    m_webBase = std::move(base);
    m_origin = m_webBase ? m_webBase->schemeAndAuthority() : QString();
}

} // namespace kestrova
