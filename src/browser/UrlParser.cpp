/*
 * Parses http and https addresses, absolute or relative to a base, into a WebUrl, and writes them
 * back as text. parseWebUrl runs a one-use state machine over the cleaned input: each state reads
 * one code point, fills a part of the result and picks the next state, stepping the pointer back
 * when that state must see the same code point again. The host goes to parseHost, and the query
 * goes through a QueryEncoding when the caller gives one, otherwise through UTF-8. The
 * percent-encode tables are shared by the parser and QueryEncoding.
 */
#include "browser/UrlParser.h"

#include "browser/UrlHost.h"
#include "browser/encoding/TextCodec.h"

#include <QList>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kestrova {

namespace {

// Lies beyond the last Unicode code point, 0x10FFFF, so no input character can be mistaken for it.
constexpr char32_t endOfInput = 0xFFFFFFFF;

bool isAsciiAlpha(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

char32_t asciiLower(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// The percent-encode sets, each a table of the ASCII bytes it holds; every byte above 0x7E is in all.
using EncodeSet = std::array<bool, 128>;

// The set is taken by value, so a larger set can be built from a smaller one without changing it.
// The bytes must be ASCII, as each one indexes a table of 128.
constexpr EncodeSet withBytes(EncodeSet set, std::string_view bytes)
{
    for (const char c : bytes)
        set[size_t(c)] = true;
    return set;
}

// None of the sets built from this one adds "%", so escapes already in the input pass through:
// "%20" stays "%20" and does not become "%2520".
constexpr EncodeSet c0ControlSet = [] {
    EncodeSet set{};
    for (size_t c = 0; c < 0x20; ++c)
        set[c] = true;
    set[0x7F] = true;
    return set;
}();
constexpr EncodeSet fragmentSet = withBytes(c0ControlSet, " \"<>`");
constexpr EncodeSet querySet = withBytes(c0ControlSet, " \"#<>");
// Of the two query sets, this is the one applied to queries, since the parser accepts just http
// and https; querySet is a building block for it and for pathSet.
constexpr EncodeSet specialQuerySet = withBytes(querySet, "'");
constexpr EncodeSet pathSet = withBytes(querySet, "?^`{|}");
// Chromium escapes the apostrophe in user info as well.
constexpr EncodeSet userinfoSet = withBytes(pathSet, "/:;=@[\\]^|'");

void appendPercentByte(QString& out, unsigned char byte)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out += u'%';
    out += QLatin1Char(hex[byte >> 4]);
    out += QLatin1Char(hex[byte & 0xF]);
}

// UTF-8 percent-encodes one code point with the given set.
void appendEncoded(QString& out, char32_t c, const EncodeSet& set)
{
    // This test also keeps the index inside the 128-entry table. Anything above is written as
    // UTF-8 bytes: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so "%C3%A9". The code point must not be
    // a surrogate, which the parser's constructor sees to.
    if (c < 0x80) {
        if (set[c])
            appendPercentByte(out, static_cast<unsigned char>(c));
        else
            out += QLatin1Char(char(c));
        return;
    }
    if (c < 0x800) {
        appendPercentByte(out, static_cast<unsigned char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
        appendPercentByte(out, static_cast<unsigned char>(0xE0 | (c >> 12)));
        appendPercentByte(out, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
        appendPercentByte(out, static_cast<unsigned char>(0xF0 | (c >> 18)));
        appendPercentByte(out, static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        appendPercentByte(out, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
    }
    appendPercentByte(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
}

// A path segment that means "this directory": "." or "%2e", any case.
bool isSingleDotSegment(QStringView segment)
{
    return segment == u"." || segment.compare(u"%2e", Qt::CaseInsensitive) == 0;
}

// ".." in any of its escapes: "..", ".%2e", "%2e.", "%2e%2e".
bool isDoubleDotSegment(QStringView segment)
{
    if (segment.size() == 2)
        return segment == u"..";
    if (segment.size() == 4)
        return segment.compare(u".%2e", Qt::CaseInsensitive) == 0 || segment.compare(u"%2e.", Qt::CaseInsensitive) == 0;
    return segment.size() == 6 && segment.compare(u"%2e%2e", Qt::CaseInsensitive) == 0;
}

// The path is "/" + each segment: shortening it drops the last one.
void shortenPath(QString& path)
{
    // With no slash left lastIndexOf gives -1, and the lower bound of 0 turns that into an empty
    // path. So "/a/b" becomes "/a", "/a" becomes "", and "" stays "", which is why ".." cannot
    // climb above the root.
    path.truncate(std::max<qsizetype>(path.lastIndexOf(u'/'), 0));
}

bool isSpecialSlash(char32_t c)
{
    return c == U'/' || c == U'\\';
}

// The states of the basic URL parser that an http(s) address can pass through.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    PathStart,
    Path,
    Query,
    Fragment,
};

// Holds the state of one parse. run() moves the result out and leaves the flags and buffer used,
// so each address needs a new object. The base and the query encoding are borrowed and must live
// until run() returns.
class BasicUrlParser
{
public:
    BasicUrlParser(QStringView input, const WebUrl* base, QueryEncoding* query) : m_base(base), m_queryEncoding(query)
    {
        // Leading and trailing C0 controls and spaces go, and every tab and line break.
        qsizetype begin = 0;
        qsizetype end = input.size();
        while (begin < end && input[begin].unicode() <= 0x20)
            ++begin;
        while (end > begin && input[end - 1].unicode() <= 0x20)
            --end;
        m_input.reserve(size_t(end - begin));
        for (qsizetype i = begin; i < end; ++i) {
            char32_t c = input[i].unicode();
            if (c == U'\t' || c == U'\n' || c == U'\r')
                continue;
            // Pairs are joined so that one step of the pointer is one character. The pair must be
            // adjacent in the raw input: a tab between the halves leaves two lone surrogates, each
            // replaced.
            if (QChar::isHighSurrogate(c) && i + 1 < end && input[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), input[++i].unicode());
            else if (QChar::isSurrogate(c))
                c = QChar::ReplacementCharacter; // as the UTF-8 encoder writes a lone surrogate
            m_input.push_back(c);
        }
    }

    std::optional<WebUrl> run()
    {
        State state = State::SchemeStart;
        // There is no end condition here because the states must also run on the end of input,
        // where the host, port, last segment and query are completed. A state that steps back
        // there is followed by another round.
        for (m_pointer = 0;; ++m_pointer) {
            const char32_t c = at(m_pointer);
            switch (state) {
            case State::SchemeStart:
                if (isAsciiAlpha(c)) {
                    m_buffer += QChar(char16_t(asciiLower(c)));
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    // Cancels the loop's increment, so the next state sees this same code point.
                    // The other decrements of one do the same.
                    --m_pointer;
                }
                break;
            case State::Scheme:
                if (isAsciiAlpha(c) || isAsciiDigit(c) || c == U'+' || c == U'-' || c == U'.') {
                    m_buffer += QChar(char16_t(asciiLower(c)));
                } else if (c == U':') {
                    // Any other scheme fails, even with a base. "localhost:80" fails too, since
                    // the text before the colon reads as a scheme.
                    if (m_buffer != u"http" && m_buffer != u"https")
                        return std::nullopt;
                    m_url.scheme = m_buffer;
                    m_buffer.clear();
                    // With a base of the same scheme, "http:page" is a relative reference. With an
                    // https base or none, the same text names the host "page".
                    state = m_base && m_base->scheme == m_url.scheme ? State::SpecialRelativeOrAuthority
                                                                     : State::SpecialAuthoritySlashes;
                } else {
                    m_buffer.clear();
                    state = State::NoScheme;
                    // What looked like a scheme was the start of a relative reference, such as
                    // "page" in "page/x". The increment takes -1 to 0, so reading restarts at the
                    // first character.
                    m_pointer = -1;
                }
                break;
            case State::NoScheme:
                if (!m_base)
                    return std::nullopt;
                state = State::Relative;
                --m_pointer;
                break;
            case State::SpecialRelativeOrAuthority:
                // Both slashes are consumed here, one by this step and one by the loop. A single
                // slash falls through to Relative and is read as a path from the root.
                if (c == U'/' && at(m_pointer + 1) == U'/') {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++m_pointer;
                } else {
                    state = State::Relative;
                    --m_pointer;
                }
                break;
            case State::Relative:
                // m_base is not null here: both ways into this state have tested it.
                m_url.scheme = m_base->scheme;
                if (isSpecialSlash(c)) {
                    state = State::RelativeSlash;
                } else {
                    copyAuthority();
                    m_url.path = m_base->path;
                    m_url.query = m_base->query;
                    // How much of the base survives depends on this character. "?" keeps the path
                    // and replaces the query, "#" keeps both, and the end of input keeps both as
                    // well, so an empty reference gives the base without its fragment.
                    if (c == U'?') {
                        m_url.query = QString();
                        state = State::Query;
                    } else if (c == U'#') {
                        m_url.fragment = QString();
                        state = State::Fragment;
                    } else if (c != endOfInput) {
                        m_url.query.reset();
                        // The base's last segment gives way to the reference: base path "/a/b"
                        // with "c" is cut to "/a", and the Path state then adds "/c". The
                        // character is read again there as the start of the segment.
                        shortenPath(m_url.path);
                        state = State::Path;
                        --m_pointer;
                    }
                }
                break;
            case State::RelativeSlash:
                if (isSpecialSlash(c)) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                } else {
                    // A single leading slash keeps the base's authority but not its path, which is
                    // still empty here, so "/x" yields exactly "/x".
                    copyAuthority();
                    state = State::Path;
                    --m_pointer;
                }
                break;
            case State::SpecialAuthoritySlashes:
                state = State::SpecialAuthorityIgnoreSlashes;
                if (c == U'/' && at(m_pointer + 1) == U'/')
                    ++m_pointer;
                else
                    --m_pointer;
                break;
            case State::SpecialAuthorityIgnoreSlashes:
                if (!isSpecialSlash(c)) {
                    state = State::Authority;
                    --m_pointer;
                }
                break;
            case State::Authority:
                if (c == U'@') {
                    // An earlier "@" turns out to belong to the user info, so it is put back in
                    // escaped form. In "a@b@h" the first round stores "a", the second appends
                    // "%40b", and the username is "a%40b".
                    if (m_atSignSeen)
                        m_buffer.prepend(u"%40"_qs);
                    m_atSignSeen = true;
                    appendUserinfo();
                } else if (c == endOfInput || isSpecialSlash(c) || c == U'?' || c == U'#') {
                    if (m_atSignSeen && m_buffer.isEmpty())
                        return std::nullopt;
                    // Back to the start of what came after the last "@": that is the host.
                    m_pointer -= qsizetype(m_bufferCodePoints) + 1;
                    // The text is dropped because the Host state collects it again, this time
                    // watching for a port and brackets.
                    m_buffer.clear();
                    m_bufferCodePoints = 0;
                    state = State::Host;
                } else {
                    appendToBuffer(c);
                }
                break;
            case State::Host:
                // Colons inside brackets belong to an IPv6 address, as in "[::1]:8080", where just
                // the last one starts the port.
                if (c == U':' && !m_insideBrackets) {
                    if (m_buffer.isEmpty())
                        return std::nullopt;
                    if (!takeHost())
                        return std::nullopt;
                    state = State::Port;
                } else if (c == endOfInput || isSpecialSlash(c) || c == U'?' || c == U'#') {
                    --m_pointer;
                    if (m_buffer.isEmpty() || !takeHost())
                        return std::nullopt;
                    state = State::PathStart;
                } else {
                    if (c == U'[')
                        m_insideBrackets = true;
                    else if (c == U']')
                        m_insideBrackets = false;
                    appendToBuffer(c);
                }
                break;
            case State::Port:
                if (isAsciiDigit(c)) {
                    m_buffer += QChar(char16_t(c));
                } else if (c == endOfInput || isSpecialSlash(c) || c == U'?' || c == U'#') {
                    if (!m_buffer.isEmpty()) {
                        int port = 0;
                        for (const QChar digit : std::as_const(m_buffer)) {
                            port = port * 10 + (digit.unicode() - u'0');
                            // Checking after each digit stops long input before the int can
                            // overflow: the largest value computed is 655359. Leading zeros do no
                            // harm, so "0080" is 80.
                            if (port > 65535)
                                return std::nullopt;
                        }
                        const int defaultPort = m_url.scheme == u"http" ? 80 : 443;
                        m_url.port = port == defaultPort ? -1 : port;
                        m_buffer.clear();
                    }
                    state = State::PathStart;
                    --m_pointer;
                } else {
                    return std::nullopt;
                }
                break;
            case State::PathStart:
                state = State::Path;
                if (!isSpecialSlash(c))
                    --m_pointer;
                break;
            case State::Path:
                // A segment is added with its leading slash only when its end is reached, so the
                // slash read here is not written itself. "/a/" therefore ends with an empty
                // segment, which supplies the final slash.
                if (c == endOfInput || isSpecialSlash(c) || c == U'?' || c == U'#') {
                    if (isDoubleDotSegment(m_buffer)) {
                        shortenPath(m_url.path);
                        // A dot segment at the end still names a directory and needs the slash:
                        // "/a/b/.." is cut to "/a" and becomes "/a/". When a slash follows, the
                        // next segment brings its own.
                        if (!isSpecialSlash(c))
                            m_url.path += u'/';
                    } else if (isSingleDotSegment(m_buffer)) {
                        if (!isSpecialSlash(c))
                            m_url.path += u'/';
                    } else {
                        m_url.path += u'/';
                        m_url.path += m_buffer;
                    }
                    m_buffer.clear();
                    if (c == U'?') {
                        m_url.query = QString();
                        state = State::Query;
                    } else if (c == U'#') {
                        m_url.fragment = QString();
                        state = State::Fragment;
                    }
                } else {
                    // Encoding before the dot tests is harmless, because "." and "%" are left as
                    // they are and "%2e" is still recognised.
                    appendEncoded(m_buffer, c, pathSet);
                }
                break;
            case State::Query:
                if (c == endOfInput || c == U'#') {
                    // The query is collected whole and encoded in one go, so that a single encoder
                    // sees all of it.
                    encodeQuery();
                    if (c == U'#') {
                        m_url.fragment = QString();
                        state = State::Fragment;
                    }
                } else {
                    appendToBuffer(c);
                }
                break;
            case State::Fragment:
                // Each way into this state sets the fragment first, so it can be dereferenced. It
                // is written as UTF-8 whatever the query encoding.
                if (c != endOfInput)
                    appendEncoded(*m_url.fragment, c, fragmentSet);
                break;
            }
            // Past the last code point once a state has run on the end of input.
            if (m_pointer >= qsizetype(m_input.size()))
                return std::move(m_url);
        }
    }

private:
    // Reading one past the current position needs no check by the caller, since an index outside
    // the input gives endOfInput.
    char32_t at(qsizetype pointer) const
    {
        return pointer >= 0 && size_t(pointer) < m_input.size() ? m_input[size_t(pointer)] : endOfInput;
    }

    // Counts code points next to the UTF-16 text: U+1F600 adds two units to the buffer but one to
    // the count. Authority steps back by that count, and the buffer's size would take it too far.
    void appendToBuffer(char32_t c)
    {
        if (c < 0x10000) {
            m_buffer += QChar(char16_t(c));
        } else {
            m_buffer += QChar(QChar::highSurrogate(c));
            m_buffer += QChar(QChar::lowSurrogate(c));
        }
        ++m_bufferCodePoints;
    }

    void copyAuthority()
    {
        m_url.username = m_base->username;
        m_url.password = m_base->password;
        m_url.host = m_base->host;
        m_url.port = m_base->port;
    }

    // The buffer before an "@" is user info: up to its first ":" the username, the rest the password.
    void appendUserinfo()
    {
        // The split between name and password carries over when a later "@" brings more text:
        // "u:p@q@h" gives the username "u" and the password "p%40q". Colons after the first are
        // escaped.
        const QList<uint> codePoints = QStringView(m_buffer).toUcs4();
        for (const uint c : codePoints) {
            if (c == U':' && !m_passwordTokenSeen) {
                m_passwordTokenSeen = true;
                continue;
            }
            appendEncoded(m_passwordTokenSeen ? m_url.password : m_url.username, c, userinfoSet);
        }
        m_buffer.clear();
        m_bufferCodePoints = 0;
    }

    // On failure the buffer is left as it was, since both callers then give up the whole parse.
    bool takeHost()
    {
        std::optional<QString> host = parseHost(m_buffer);
        if (!host)
            return false;
        m_url.host = std::move(*host);
        m_buffer.clear();
        m_bufferCodePoints = 0;
        return true;
    }

    void encodeQuery()
    {
        // Requires a query that is already set, even if empty; the transitions into the Query
        // state see to that.
        QString& query = *m_url.query;
        if (m_queryEncoding) {
            m_queryEncoding->append(m_buffer, query);
        } else {
            const QList<uint> codePoints = QStringView(m_buffer).toUcs4();
            for (const uint c : codePoints)
                appendEncoded(query, c, specialQuerySet);
        }
        m_buffer.clear();
        m_bufferCodePoints = 0;
    }

    std::u32string m_input;
    const WebUrl* m_base;
    QueryEncoding* m_queryEncoding;
    WebUrl m_url;
    QString m_buffer;
    // Code points added through appendToBuffer since the last reset. Scheme, port and path text
    // goes into the buffer uncounted.
    size_t m_bufferCodePoints = 0;
    // Signed, because a step back from the first character, or a restart, sets it to -1 until the
    // loop increments it.
    qsizetype m_pointer = 0;
    bool m_atSignSeen = false;
    bool m_insideBrackets = false;
    bool m_passwordTokenSeen = false;
};

} // namespace

QString WebUrl::schemeAndAuthority() const
{
    QString out = scheme + u"://"_qs;
    // A password alone still needs the "@", giving ":p@h". The parts are stored already escaped
    // and the host already serialized, so they are joined as they are.
    if (!username.isEmpty() || !password.isEmpty()) {
        out += username;
        if (!password.isEmpty())
            out += u':' + password;
        out += u'@';
    }
    out += host;
    if (port >= 0)
        out += u':' + QString::number(port);
    return out;
}

QString WebUrl::serialize() const
{
    QString out = schemeAndAuthority() + path;
    // A query that is set but empty still writes its "?", so "/a?" and "/a" stay different
    // addresses. The fragment follows the same rule.
    if (query)
        out += u'?' + *query;
    if (fragment)
        out += u'#' + *fragment;
    return out;
}

QueryEncoding::QueryEncoding(const QByteArray& name) : m_encoding(encoding::encodingForLabel(name)) {}

void QueryEncoding::append(QStringView text, QString& out)
{
    // The URL standard's "percent-encode after encoding": the bytes outside the set as they are, an
    // error as "&#N;" percent-encoded.
    encoding::Encoder encoder(*m_encoding);
    QByteArray bytes;
    const auto appendBytes = [&] {
        for (const char byte : std::as_const(bytes)) {
            const auto b = static_cast<unsigned char>(byte);
            if (b >= 0x80 || specialQuerySet[b])
                appendPercentByte(out, b);
            else
                out += QLatin1Char(byte);
        }
        bytes.clear();
    };
    encoding::forEachScalarValue(text, [&](char32_t c) {
        const encoding::EncodeError error = encoder.encode(c, bytes);
        // Bytes go out before the error's reference, which keeps the output in the order of the
        // text. An error for code point 9731 then adds "%26%239731%3B".
        appendBytes();
        if (error)
            out += u"%26%23"_qs + QString::number(uint(*error)) + u"%3B"_qs;
    });
    // Flushes what the encoder still has to write once the text has ended; those bytes need the
    // same escaping.
    encoder.finish(bytes);
    appendBytes();
}

// Returns a view into the reference, in its original case and without the colon, so the text must
// outlive it. "mailto:x" gives "mailto", while ":x", "a/b:c" and text without a colon give an
// empty view. Leading spaces are not skipped, unlike in the parser.
QStringView schemeOf(QStringView reference)
{
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const char16_t c = reference[i].unicode();
        if (c == u':')
            return i > 0 ? reference.first(i) : QStringView();
        if (!isAsciiAlpha(c) && !(i > 0 && (isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.')))
            return {};
    }
    return {};
}

bool isWebScheme(QStringView scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

// Covers more than parseWebUrl accepts: an ftp address is special here but fails to parse there.
bool isSpecialScheme(QStringView scheme)
{
    return isWebScheme(scheme) || scheme.compare(u"ftp", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"ws", Qt::CaseInsensitive) == 0 || scheme.compare(u"wss", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"file", Qt::CaseInsensitive) == 0;
}

// Without a base, only an address with its own scheme can succeed. A base should itself be a
// parsed http or https address, as its parts are copied without being checked again. Both pointers
// may be null and are used only during the call.
std::optional<WebUrl> parseWebUrl(QStringView input, const WebUrl* base, QueryEncoding* query)
{
    return BasicUrlParser(input, base, query).run();
}

} // namespace kestrova
