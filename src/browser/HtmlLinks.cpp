#include "browser/HtmlLinks.h"

#include <QStringDecoder>
#include <QStringEncoder>

// tree.h brings the public API too, plus the tree's flags: the scripting flag makes <noscript> raw
// text, as in a browser that runs scripts, so links written for script-less clients are not links.
#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

enum class PageEncoding { Utf8, Other };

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

// Runs of collapsible white space become one space; block boundaries become line breaks. The text is
// gathered as UTF-8, where every collapsible space is one byte, and decoded once at the end.
class InnerTextBuilder
{
public:
    // Writes into buffer, which one page's links share so that each text needs no allocation of its own.
    explicit InnerTextBuilder(std::string& buffer) : m_out(buffer) { m_out.clear(); }

    void text(const char* data, size_t length, bool preserve)
    {
        const QByteArrayView text(data, qsizetype(length));
        qsizetype i = 0;
        while (i < text.size()) {
            if (!preserve && isSpace(text[i])) {
                if (!m_atLineStart)
                    m_pendingSpace = true;
                ++i;
                continue;
            }
            // Append the whole run up to the next collapsible space at once.
            qsizetype end = i + 1;
            while (end < text.size() && (preserve || !isSpace(text[end])))
                ++end;
            flushBreaks();
            if (m_pendingSpace)
                m_out += ' ';
            m_pendingSpace = false;
            m_out.append(text.data() + i, size_t(end - i));
            m_atLineStart = text[end - 1] == '\n';
            i = end;
        }
    }
    void requiredBreaks(int count)
    {
        m_pendingSpace = false;
        m_atLineStart = true;
        if (!m_out.empty())
            m_pendingBreaks = std::max(m_pendingBreaks, count);
    }
    void literal(char c)
    {
        // A forced break or a cell's tab ends the line: the space before it collapses away.
        flushBreaks();
        m_pendingSpace = false;
        m_out += c;
        m_atLineStart = true;
    }
    // A table cell starts a box of its own: its leading white space collapses away.
    void boxStart()
    {
        m_pendingSpace = false;
        m_atLineStart = true;
    }
    QString result() const
    {
        // Leading and trailing white space is trimmed; a no-break space stays, as in a browser.
        size_t begin = 0;
        size_t end = m_out.size();
        while (begin < end && isSpace(m_out[begin]))
            ++begin;
        while (end > begin && isSpace(m_out[end - 1]))
            --end;
        return QString::fromUtf8(m_out.data() + begin, qsizetype(end - begin));
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void flushBreaks()
    {
        if (m_pendingBreaks > 0)
            m_out.append(size_t(m_pendingBreaks), '\n');
        m_pendingBreaks = 0;
    }

    std::string& m_out;
    int m_pendingBreaks = 0;
    bool m_pendingSpace = false;
    bool m_atLineStart = true;
};

bool isHtml(myhtml_tree_node_t* node)
{
    return myhtml_node_namespace(node) == MyHTML_NAMESPACE_HTML;
}

bool hasAttribute(myhtml_tree_node_t* node, const char* key, size_t length)
{
    return myhtml_attribute_by_key(node, key, length) != nullptr;
}

// Elements a browser's default style sheet does not render, so they add nothing to innerText.
bool isUnrendered(myhtml_tree_node_t* node)
{
    if (!isHtml(node))
        return false;
    switch (myhtml_node_tag_id(node)) {
    case MyHTML_TAG_HEAD:
    case MyHTML_TAG_TITLE:
    case MyHTML_TAG_SCRIPT:
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_TEMPLATE:
    case MyHTML_TAG_NOSCRIPT:
    case MyHTML_TAG_META:
    case MyHTML_TAG_LINK:
    case MyHTML_TAG_BASE:
    case MyHTML_TAG_DATALIST:
    case MyHTML_TAG_PARAM:
    case MyHTML_TAG_RP:
    case MyHTML_TAG_AREA:
    case MyHTML_TAG_NOEMBED:
    case MyHTML_TAG_NOFRAMES:
    // Replaced elements: their children are fallback content, and form controls show no child text.
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_OBJECT:
    case MyHTML_TAG_VIDEO:
    case MyHTML_TAG_AUDIO:
    case MyHTML_TAG_CANVAS:
    case MyHTML_TAG_TEXTAREA:
        return true;
    default:
        return hasAttribute(node, "hidden", 6);
    }
}

// Required line breaks around an element: 2 for a paragraph, 1 for other block boxes, 0 for inline.
int blockBreaks(myhtml_tree_node_t* node)
{
    if (!isHtml(node))
        return 0;
    switch (myhtml_node_tag_id(node)) {
    case MyHTML_TAG_P:
        return 2;
    case MyHTML_TAG_ADDRESS:
    case MyHTML_TAG_ARTICLE:
    case MyHTML_TAG_ASIDE:
    case MyHTML_TAG_BLOCKQUOTE:
    case MyHTML_TAG_BODY:
    case MyHTML_TAG_CAPTION:
    case MyHTML_TAG_CENTER:
    case MyHTML_TAG_DD:
    case MyHTML_TAG_DETAILS:
    case MyHTML_TAG_DIALOG:
    case MyHTML_TAG_DIR:
    case MyHTML_TAG_DIV:
    case MyHTML_TAG_DL:
    case MyHTML_TAG_DT:
    case MyHTML_TAG_FIELDSET:
    case MyHTML_TAG_FIGCAPTION:
    case MyHTML_TAG_FIGURE:
    case MyHTML_TAG_FOOTER:
    case MyHTML_TAG_FORM:
    case MyHTML_TAG_H1:
    case MyHTML_TAG_H2:
    case MyHTML_TAG_H3:
    case MyHTML_TAG_H4:
    case MyHTML_TAG_H5:
    case MyHTML_TAG_H6:
    case MyHTML_TAG_HEADER:
    case MyHTML_TAG_HGROUP:
    case MyHTML_TAG_HR:
    case MyHTML_TAG_HTML:
    case MyHTML_TAG_LEGEND:
    case MyHTML_TAG_LI:
    case MyHTML_TAG_LISTING:
    case MyHTML_TAG_MAIN:
    case MyHTML_TAG_MENU:
    case MyHTML_TAG_NAV:
    case MyHTML_TAG_OL:
    case MyHTML_TAG_OPTION:
    case MyHTML_TAG_OPTGROUP:
    case MyHTML_TAG_PLAINTEXT:
    case MyHTML_TAG_PRE:
    case MyHTML_TAG_SECTION:
    case MyHTML_TAG_SUMMARY:
    case MyHTML_TAG_TABLE:
    case MyHTML_TAG_TBODY:
    case MyHTML_TAG_TFOOT:
    case MyHTML_TAG_THEAD:
    case MyHTML_TAG_UL:
    case MyHTML_TAG_XMP:
        return 1;
    default:
        return 0;
    }
}

bool preservesSpace(myhtml_tree_node_t* node)
{
    if (!isHtml(node))
        return false;
    const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
    return tag == MyHTML_TAG_PRE || tag == MyHTML_TAG_LISTING || tag == MyHTML_TAG_XMP || tag == MyHTML_TAG_PLAINTEXT;
}

myhtml_tree_node_t* nextElementSibling(myhtml_tree_node_t* node)
{
    for (node = myhtml_node_next(node); node; node = myhtml_node_next(node))
        if (myhtml_node_tag_id(node) != MyHTML_TAG__TEXT && myhtml_node_tag_id(node) != MyHTML_TAG__COMMENT)
            return node;
    return nullptr;
}

bool isTag(myhtml_tree_node_t* node, myhtml_tag_id_t tag)
{
    return node && isHtml(node) && myhtml_node_tag_id(node) == tag;
}

bool isCell(myhtml_tree_node_t* node)
{
    return isTag(node, MyHTML_TAG_TD) || isTag(node, MyHTML_TAG_TH);
}

// A row is followed by another row of the same table, in its own group or in a later one.
bool hasFollowingRow(myhtml_tree_node_t* row)
{
    for (myhtml_tree_node_t* next = nextElementSibling(row); next; next = nextElementSibling(next))
        if (isTag(next, MyHTML_TAG_TR))
            return true;
    for (myhtml_tree_node_t* group = nextElementSibling(myhtml_node_parent(row)); group;
         group = nextElementSibling(group))
        for (myhtml_tree_node_t* child = myhtml_node_child(group); child; child = myhtml_node_next(child))
            if (isTag(child, MyHTML_TAG_TR))
                return true;
    return false;
}

// Depth-first walk of the subtree below root without recursion: enter(node) says whether to descend;
// leave(node, entered) runs after a node and everything below it, with what enter said.
template <typename Enter, typename Leave> void walk(myhtml_tree_node_t* root, Enter enter, Leave leave)
{
    myhtml_tree_node_t* node = myhtml_node_child(root);
    while (node) {
        const bool entered = enter(node);
        if (entered) {
            if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
                node = child;
                continue;
            }
        }
        leave(node, entered);
        // Climb until a next sibling; every node climbed to was entered.
        while (node) {
            if (myhtml_tree_node_t* next = myhtml_node_next(node)) {
                node = next;
                break;
            }
            node = myhtml_node_parent(node);
            if (node == root)
                node = nullptr;
            else if (node)
                leave(node, true);
        }
    }
}

// The link itself is measured even when hidden: a browser then gives its text content, which this
// matches up to white space.
QString innerText(myhtml_tree_node_t* element, std::string& buffer)
{
    InnerTextBuilder builder(buffer);
    int preserveDepth = preservesSpace(element) ? 1 : 0;
    walk(
        element,
        [&](myhtml_tree_node_t* node) {
            const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
            if (tag == MyHTML_TAG__TEXT) {
                size_t length = 0;
                const char* data = myhtml_node_text(node, &length);
                if (data)
                    builder.text(data, length, preserveDepth > 0);
                return false;
            }
            if (tag == MyHTML_TAG__COMMENT || isUnrendered(node))
                return false;
            if (isTag(node, MyHTML_TAG_BR)) {
                builder.literal('\n');
                return false;
            }
            if (const int breaks = blockBreaks(node))
                builder.requiredBreaks(breaks);
            else if (isCell(node))
                builder.boxStart();
            if (preservesSpace(node))
                ++preserveDepth;
            return true;
        },
        [&](myhtml_tree_node_t* node, bool entered) {
            if (!entered)
                return; // text, comment, line break or not rendered
            if (preservesSpace(node))
                --preserveDepth;
            if (isCell(node) && isCell(nextElementSibling(node)))
                builder.literal('\t');
            else if (isTag(node, MyHTML_TAG_TR) && hasFollowingRow(node))
                builder.literal('\n');
            else if (const int breaks = blockBreaks(node))
                builder.requiredBreaks(breaks);
        });
    return builder.result();
}

QByteArrayView attributeBytes(myhtml_tree_attr_t* attribute)
{
    size_t length = 0;
    const char* value = myhtml_attribute_value(attribute, &length);
    return value ? QByteArrayView(value, qsizetype(length)) : QByteArrayView();
}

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

// An http(s) address split the way a browser keeps it: every part already escaped as the browser
// serializes it, escapes that the page wrote kept exactly as written (QUrl would normalize them).
struct WebUrl
{
    QString scheme; // lower case
    QString authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    QString serialize() const
    {
        QString out = scheme + u"://"_qs + authority + path;
        if (query)
            out += u'?' + *query;
        if (fragment)
            out += u'#' + *fragment;
        return out;
    }
};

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

// Parses an http(s) reference, absolute or relative to base, as a browser's URL parser does for these
// schemes; nullopt when it is no valid http(s) address.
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

class HrefResolver
{
public:
    HrefResolver(const QUrl& base, const QByteArray& queryEncoding) : m_base(base)
    {
        if (!queryEncoding.isEmpty())
            m_queryEncoder.emplace(queryEncoding.constData());
        if (isWebScheme(base.scheme()))
            setWebBase(parseWebUrl(base.toString(QUrl::FullyEncoded), nullptr));
    }
    // Resolves against the address a <base href> gave, if it is an http(s) address, else the page's.
    HrefResolver(const QUrl& page, const QByteArray& queryEncoding, const QString& baseHref)
        : HrefResolver(page, queryEncoding)
    {
        const QStringView scheme = schemeOf(clean(baseHref));
        if (!m_webBase || !(scheme.isEmpty() || isWebScheme(scheme)))
            return;
        if (std::optional<WebUrl> base = parseWebUrl(clean(baseHref), &*m_webBase)) {
            setWebBase(std::move(base));
            m_base = QUrl(m_webBase->serialize());
        }
    }

    // Resolves an href attribute's UTF-8 value as a browser's href getter does; an address that does not
    // parse is returned as written.
    QString resolve(QByteArrayView utf8) const
    {
        if (isCanonicalAbsolute(utf8))
            return QString::fromLatin1(utf8);
        if (m_webBase && utf8.startsWith("//") && isCanonicalHostAndTail(utf8.sliced(2)))
            return withPrefix(m_webBase->scheme + u':', utf8);
        if (m_webBase && isCanonicalRootRelative(utf8))
            return withPrefix(m_origin, utf8);
        return resolveInFull(QString::fromUtf8(utf8));
    }

private:
    // Most links of a result page are written exactly as the browser would serialize them. The checks
    // below recognize those in one pass over the attribute's bytes; anything they are unsure of (any
    // byte outside ASCII among them) takes the full parse.

    // Bytes some part of an address escapes or drops, and the backslash that http(s) reads as a slash.
    static bool mayChange(char c)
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
    static bool isCanonicalTail(QByteArrayView tail)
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
    static bool isCanonicalHostAndTail(QByteArrayView address)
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
        if (at == 0 || at == address.size() || lastLabel == at ||
            (address[lastLabel] >= '0' && address[lastLabel] <= '9'))
            return false;
        return isCanonicalTail(address.sliced(at));
    }

    // "http://host/..." or "https://host/...".
    static bool isCanonicalAbsolute(QByteArrayView reference)
    {
        if (reference.startsWith("https://"))
            return isCanonicalHostAndTail(reference.sliced(8));
        return reference.startsWith("http://") && isCanonicalHostAndTail(reference.sliced(7));
    }

    // "/path..." on an http(s) page: the page's origin in front of a canonical rest.
    static bool isCanonicalRootRelative(QByteArrayView reference)
    {
        return reference.size() > 1 && reference[0] == '/' && reference[1] != '/' && isCanonicalTail(reference);
    }

    // prefix + an ASCII reference, in one allocation.
    static QString withPrefix(const QString& prefix, QByteArrayView ascii)
    {
        QString out;
        out.reserve(prefix.size() + ascii.size());
        out += prefix;
        out += QLatin1StringView(ascii);
        return out;
    }

    // The full parse, for any address the checks above are unsure of.
    QString resolveInFull(const QString& written) const
    {
        const QString reference = clean(written);
        const QStringView scheme = schemeOf(reference);
        if (m_webBase ? scheme.isEmpty() || isWebScheme(scheme) : isWebScheme(scheme)) {
            const std::optional<WebUrl> url = parseWebUrl(reference, m_webBase ? &*m_webBase : nullptr);
            return url ? url->serialize() : written;
        }
        const std::optional<QUrl> url = parseOther(reference);
        return url ? url->toString(QUrl::FullyEncoded) : written;
    }

    QString clean(const QString& written) const
    {
        // Most addresses need nothing done.
        if (!m_queryEncoder &&
            std::none_of(written.begin(), written.end(), [](QChar c) { return c.unicode() <= 0x20 || c == u'\\'; }))
            return written;
        // Browsers drop leading and trailing C0 controls and spaces, and every tab and line break.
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

        const QStringView scheme = schemeOf(reference);
        const bool special = isSpecialScheme(scheme.isEmpty() ? QStringView(m_base.scheme()) : scheme);
        qsizetype queryAt = -1;
        const qsizetype fragmentAt = reference.indexOf(u'#');
        for (qsizetype i = 0; i < (fragmentAt < 0 ? reference.size() : fragmentAt); ++i) {
            if (reference[i] == u'?') {
                queryAt = i;
                break;
            }
            // In http(s) addresses a backslash is a slash.
            if (special && reference[i] == u'\\')
                reference[i] = u'/';
        }
        if (m_queryEncoder && queryAt >= 0)
            reference = encodeQuery(reference, queryAt, fragmentAt < 0 ? reference.size() : fragmentAt);
        return reference;
    }

    // Addresses of other schemes (and pages that are no http(s) page) go through QUrl.
    std::optional<QUrl> parseOther(const QString& reference) const
    {
        const QUrl relative(reference, QUrl::TolerantMode);
        if (!relative.isValid() && !reference.isEmpty())
            return std::nullopt;
        // An empty reference is the page itself, less its fragment.
        QUrl url = reference.isEmpty() ? m_base.adjusted(QUrl::RemoveFragment) : m_base.resolved(relative);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }

    // A page in a legacy encoding sends the query of its links in that encoding.
    QString encodeQuery(const QString& reference, qsizetype queryAt, qsizetype queryEnd) const
    {
        const QStringView query = QStringView(reference).sliced(queryAt + 1, queryEnd - queryAt - 1);
        if (std::all_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x80; }))
            return reference;
        QString encoded = reference.first(queryAt + 1);
        for (qsizetype i = 0; i < query.size(); ++i) {
            if (query[i].unicode() < 0x80) {
                encoded += query[i];
                continue;
            }
            qsizetype j = i;
            while (j < query.size() && query[j].unicode() >= 0x80)
                ++j;
            const QByteArray bytes = (*m_queryEncoder)(query.sliced(i, j - i));
            encoded += QString::fromLatin1(bytes.toPercentEncoding());
            i = j - 1;
        }
        encoded += QStringView(reference).sliced(queryEnd);
        return encoded;
    }

    void setWebBase(std::optional<WebUrl> base)
    {
        m_webBase = std::move(base);
        m_origin = m_webBase ? m_webBase->scheme + u"://"_qs + m_webBase->authority : QString();
    }

    QUrl m_base;
    std::optional<WebUrl> m_webBase;
    QString m_origin; // scheme://authority of m_webBase
    mutable std::optional<QStringEncoder> m_queryEncoder;
};

// One parser and tree per thread, cleaned and reused: building them afresh for every page costs more in
// fresh memory pages than the parse itself saves.
class ThreadParser
{
public:
    ThreadParser() = default;
    ~ThreadParser() { release(); }
    ThreadParser(const ThreadParser&) = delete;
    ThreadParser& operator=(const ThreadParser&) = delete;

    // Gives back everything the parser holds; the next parse builds it afresh. Its pools keep the size
    // of the largest page parsed so far, hundreds of megabytes after a page at the size cap.
    void release()
    {
        if (m_tree)
            myhtml_tree_destroy(m_tree);
        if (m_parser)
            myhtml_destroy(m_parser);
        m_tree = nullptr;
        m_parser = nullptr;
        m_ready = false;
    }

    // The parsed tree, valid until the next parse on this thread; null when parsing failed.
    myhtml_tree_t* parse(QByteArrayView utf8)
    {
        if (!m_parser && !m_tree) {
            m_parser = myhtml_create();
            m_tree = myhtml_tree_create();
            m_ready = m_parser && m_tree &&
                      myhtml_init(m_parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) == MyHTML_STATUS_OK &&
                      myhtml_tree_init(m_tree, m_parser) == MyHTML_STATUS_OK;
            if (m_ready)
                myhtml_callback_tree_node_insert_set(m_tree, trueTextCapacity, nullptr);
        }
        if (!m_ready)
            return nullptr;
        myhtml_tree_clean(m_tree);
        myhtml_clean(m_parser);
        m_tree->flags = static_cast<myhtml_tree_flags>(m_tree->flags | MyHTML_TREE_FLAGS_SCRIPT);
        // The piecewise parse below needs at least one piece.
        if (utf8.isEmpty())
            return myhtml_parse(m_tree, MyENCODING_UTF_8, "", 0) == MyHTML_STATUS_OK ? m_tree : nullptr;
        myhtml_encoding_set(m_tree, MyENCODING_UTF_8);
        // Fed in pieces so that a page nesting too deep is cut where it gets there: myhtml scans the
        // whole stack of open elements for most start tags, which turns 100,000 nested blocks into
        // minutes of work. Browsers cap the depth of their trees as well; the links before the cut stay.
        mycore_incoming_buffer_t* first = nullptr;
        for (qsizetype at = 0, size = 0; at < utf8.size(); at += size) {
            // Pieces end before a tag, so that a cut leaves no half tag behind.
            size = std::min(chunkSize, utf8.size() - at);
            if (at + size < utf8.size()) {
                const qsizetype tag = utf8.sliced(at + 1, size - 1).lastIndexOf('<');
                if (tag >= 0)
                    size = tag + 1;
            }
            // myhtml looks up the piece holding each attribute and text by walking its list of pieces from
            // the first one, a walk that grows with the page. The list is linked both ways, so the walk may
            // as well start at the latest piece, next to where the tokenizer is; the true first comes back below.
            if (m_tree->incoming_buf) {
                if (!first)
                    first = m_tree->incoming_buf_first;
                m_tree->incoming_buf_first = m_tree->incoming_buf;
            }
            const mystatus_t status = myhtml_parse_chunk(m_tree, utf8.data() + at, size_t(size));
            if (status != MyHTML_STATUS_OK) {
                if (first)
                    m_tree->incoming_buf_first = first;
                return nullptr;
            }
            if (m_tree->open_elements->length > maximumOpenElements)
                break;
        }
        if (first)
            m_tree->incoming_buf_first = first;
        // A browser drops a construct the page stops inside (a tag, a doctype, a comment, the end tag of a
        // raw-text element), while myhtml's end of input turns some into text ("<metta" gives "metta").
        // So the end is left out there: what came before is already in the tree.
        // A lone "<" at the very end is text; a blank after it makes the tokenizer say so.
        if (m_tree->state == MyHTML_TOKENIZER_STATE_TAG_OPEN && myhtml_parse_chunk(m_tree, " ", 1) != MyHTML_STATUS_OK)
            return nullptr;
        if (endsCleanly() && myhtml_parse_chunk_end(m_tree) != MyHTML_STATUS_OK)
            return nullptr;
        return m_tree;
    }

    // A piece holds a few thousand tags at most, which bounds the work past the cap.
    static constexpr qsizetype chunkSize = 16 * 1024;

private:
    // myhtml drops leading white space (and the newline after <pre>) by moving a text's start forward
    // without lowering the capacity it records, so text later joined onto that node ran past the end of
    // its block into its neighbours. Every text node gets its true capacity back as it enters the tree.
    static void trueTextCapacity(myhtml_tree_t*, myhtml_tree_node_t* node, void*)
    {
        myhtml_token_node_t* token = node->token;
        if (node->tag_id == MyHTML_TAG__TEXT && token && token->str.data)
            token->str.size = mchar_async_get_size_by_data(token->str.data);
    }

    // Whether the input stopped in plain text, where myhtml's end of input adds nothing a browser would not.
    // A <plaintext> element keeps the tokenizer's state at plain data, so it is looked for among the open
    // elements.
    bool endsCleanly() const
    {
        if (m_tree->state != MyHTML_TOKENIZER_STATE_DATA)
            return false;
        const myhtml_tree_list_t* open = m_tree->open_elements;
        for (size_t i = 0; i < open->length; ++i) {
            if (myhtml_node_tag_id(open->list[i]) == MyHTML_TAG_PLAINTEXT)
                return false;
        }
        return true;
    }

    myhtml_t* m_parser = nullptr;
    myhtml_tree_t* m_tree = nullptr;
    bool m_ready = false;
};

// The page's outline, from one more walk of the tree the links came from: every element, its kept
// attributes and the text under it.
PageOutline buildPageOutline(myhtml_tree_t* tree, qsizetype pageSize)
{
    PageOutline::Builder builder{std::size_t(pageSize)};
    std::vector<PageOutline::Attribute> attributes;
    const auto isElement = [](myhtml_tag_id_t tag) {
        return tag != MyHTML_TAG__TEXT && tag != MyHTML_TAG__COMMENT && tag != MyHTML_TAG__DOCTYPE;
    };
    walk(
        myhtml_tree_get_document(tree),
        [&](myhtml_tree_node_t* node) {
            const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
            if (tag == MyHTML_TAG__TEXT) {
                size_t length = 0;
                if (const char* data = myhtml_node_text(node, &length))
                    builder.text(QByteArrayView(data, qsizetype(length)));
                return false;
            }
            if (!isElement(tag))
                return false;
            attributes.clear();
            for (myhtml_tree_attr_t* attribute = myhtml_node_attribute_first(node); attribute;
                 attribute = myhtml_attribute_next(attribute)) {
                size_t length = 0;
                if (const char* key = myhtml_attribute_key(attribute, &length))
                    attributes.push_back({QByteArrayView(key, qsizetype(length)), attributeBytes(attribute)});
            }
            size_t length = 0;
            const char* name = myhtml_tag_name_by_id(tree, tag, &length);
            builder.openElement(QByteArrayView(name, name ? qsizetype(length) : 0), attributes, !isHtml(node));
            // A template's content belongs to no document until a script stamps it out.
            return !isTag(node, MyHTML_TAG_TEMPLATE);
        },
        [&](myhtml_tree_node_t* node, bool) {
            if (isElement(myhtml_node_tag_id(node)))
                builder.closeElement();
        });
    return builder.finish();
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

QString ResolveHref(const QString& href, const QUrl& base)
{
    return HrefResolver(base, {}).resolve(href.toUtf8());
}

LinkList extractLinks(QByteArrayView page, const QUrl& address, QByteArrayView contentType)
{
    return parsePage(page, address, contentType).links;
}

ParsedPage parsePage(QByteArrayView page, const QUrl& address, QByteArrayView contentType)
{
    const QByteArray label = declaredCharset(page, contentType);
    QByteArray queryEncoding;
    QByteArray converted;
    QByteArrayView utf8 = page;
    if (label == "utf-16le" || label == "utf-16be") {
        QStringDecoder decoder(label == "utf-16le" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        converted = QString(decoder(page.sliced(2))).toUtf8();
        utf8 = converted;
    } else if (const QByteArray name = decoderName(label); !name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            converted = QString(decoder(page)).toUtf8();
            utf8 = converted;
            queryEncoding = name;
        }
    }
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);

    thread_local ThreadParser parser;
    myhtml_tree_t* tree = parser.parse(utf8);
    if (!tree)
        return {};
    PageOutline outline = buildPageOutline(tree, utf8.size());

    // The href as the attribute holds it: the tree's memory lasts until the next parse on this thread.
    struct Found
    {
        QByteArrayView href;
        QString innerText;
        bool inHeading;
    };
    std::vector<Found> found;
    std::string textBuffer;
    QString baseHref;
    bool haveBase = false;
    int headings = 0; // open h1 to h6 elements above the node
    const auto isHeading = [](myhtml_tree_node_t* node) {
        const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
        return isHtml(node) && (tag == MyHTML_TAG_H1 || tag == MyHTML_TAG_H2 || tag == MyHTML_TAG_H3 ||
                                tag == MyHTML_TAG_H4 || tag == MyHTML_TAG_H5 || tag == MyHTML_TAG_H6);
    };
    walk(
        myhtml_tree_get_document(tree),
        [&](myhtml_tree_node_t* node) {
            const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
            if (tag == MyHTML_TAG__TEXT || tag == MyHTML_TAG__COMMENT)
                return false;
            if (!isHtml(node))
                return true;
            // A template's content belongs to no document until a script stamps it out.
            if (tag == MyHTML_TAG_TEMPLATE)
                return false;
            if (isHeading(node))
                ++headings;
            if (tag == MyHTML_TAG_A || tag == MyHTML_TAG_AREA) {
                if (myhtml_tree_attr_t* href = myhtml_attribute_by_key(node, "href", 4))
                    found.push_back({attributeBytes(href), innerText(node, textBuffer), headings > 0});
            } else if (tag == MyHTML_TAG_BASE && !haveBase) {
                if (myhtml_tree_attr_t* href = myhtml_attribute_by_key(node, "href", 4)) {
                    haveBase = true;
                    baseHref = QString::fromUtf8(attributeBytes(href));
                }
            }
            return true;
        },
        [&](myhtml_tree_node_t* node, bool entered) {
            if (entered && isHeading(node))
                --headings;
        });
    // The first <base href> counts wherever it stands; it resolves against the page's own address, and a
    // base that is no http(s) address is ignored.
    const HrefResolver resolver =
        haveBase ? HrefResolver(address, queryEncoding, baseHref) : HrefResolver(address, queryEncoding);
    LinkList links;
    links.reserve(qsizetype(found.size()));
    for (Found& link : found)
        links.append({resolver.resolve(link.href), std::move(link.innerText), link.inHeading});

    // Reuse pays for pages of a usual size; after an outsized one the pools go back instead of staying
    // at its size for as long as the thread lives.
    if (utf8.size() > 2 * 1024 * 1024) {
        std::vector<Found>().swap(found);
        parser.release();
#ifdef __GLIBC__
        // glibc keeps what a worker thread freed in that thread's heap; hand it back to the system.
        malloc_trim(0);
#endif
    }
    return {std::move(links), std::move(outline)};
}

} // namespace kestrova
