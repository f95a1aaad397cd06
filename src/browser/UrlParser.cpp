#include "browser/UrlParser.h"

#include <unicode/uidna.h>

#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova {

namespace {

constexpr char32_t endOfInput = 0xFFFFFFFF;

bool isAsciiAlpha(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isAsciiHexDigit(char32_t c)
{
    return isAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

int hexValue(char32_t c)
{
    return isAsciiDigit(c) ? int(c - U'0') : int((c | 0x20) - U'a' + 10);
}

char32_t asciiLower(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// The percent-encode sets, each a table of the ASCII bytes it holds; every byte above 0x7E is in all.
using EncodeSet = std::array<bool, 128>;

constexpr EncodeSet withBytes(EncodeSet set, std::string_view bytes)
{
    for (const char c : bytes)
        set[size_t(c)] = true;
    return set;
}

constexpr EncodeSet c0ControlSet = [] {
    EncodeSet set{};
    for (size_t c = 0; c < 0x20; ++c)
        set[c] = true;
    set[0x7F] = true;
    return set;
}();
constexpr EncodeSet fragmentSet = withBytes(c0ControlSet, " \"<>`");
constexpr EncodeSet querySet = withBytes(c0ControlSet, " \"#<>");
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
    path.truncate(std::max<qsizetype>(path.lastIndexOf(u'/'), 0));
}

// The IPv4 number parser: decimal, octal after a leading 0, hexadecimal after 0x.
std::optional<uint64_t> parseIpv4Number(QStringView input)
{
    if (input.isEmpty())
        return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == u'0' && (input[1] == u'x' || input[1] == u'X')) {
        input = input.sliced(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == u'0') {
        input = input.sliced(1);
        radix = 8;
    }
    uint64_t value = 0;
    for (const QChar ch : input) {
        const char16_t c = ch.unicode();
        int digit = -1;
        if (radix == 16 && isAsciiHexDigit(c))
            digit = hexValue(c);
        else if (isAsciiDigit(c) && c - u'0' < radix)
            digit = c - u'0';
        if (digit < 0)
            return std::nullopt;
        // Anything past 2^32 fails later; stop growing there.
        value = std::min<uint64_t>(value * uint64_t(radix) + uint64_t(digit), uint64_t(1) << 40);
    }
    return value;
}

// The ends-in-a-number checker: whether the host's last label is a number, so it must be IPv4.
bool endsInANumber(QStringView host)
{
    QList<QStringView> parts = host.split(u'.');
    if (parts.last().isEmpty()) {
        if (parts.size() == 1)
            return false;
        parts.removeLast();
    }
    const QStringView last = parts.last();
    if (!last.isEmpty() && std::all_of(last.begin(), last.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }))
        return true;
    return parseIpv4Number(last).has_value();
}

// The IPv4 parser; nullopt on failure.
std::optional<uint32_t> parseIpv4(QStringView host)
{
    QList<QStringView> parts = host.split(u'.');
    if (parts.last().isEmpty() && parts.size() > 1)
        parts.removeLast();
    if (parts.size() > 4)
        return std::nullopt;
    std::array<uint64_t, 4> numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<uint64_t> number = parseIpv4Number(parts[i]);
        if (!number || (i + 1 < parts.size() && *number > 255))
            return std::nullopt;
        numbers[size_t(i)] = *number;
    }
    const size_t count = size_t(parts.size());
    uint64_t address = numbers[count - 1];
    if (address >= (uint64_t(1) << (8 * (5 - count))))
        return std::nullopt;
    for (size_t i = 0; i + 1 < count; ++i)
        address += numbers[i] << (8 * (3 - i));
    return uint32_t(address);
}

QString serializeIpv4(uint32_t address)
{
    return u"%1.%2.%3.%4"_qs.arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// The IPv6 parser, on the text between the brackets.
std::optional<std::array<uint16_t, 8>> parseIpv6(QStringView input)
{
    std::array<uint16_t, 8> address{};
    int pieceIndex = 0;
    int compress = -1;
    qsizetype p = 0;
    const auto at = [&](qsizetype i) -> char32_t { return i < input.size() ? input[i].unicode() : endOfInput; };
    if (at(p) == U':') {
        if (at(p + 1) != U':')
            return std::nullopt;
        p += 2;
        compress = ++pieceIndex;
    }
    while (at(p) != endOfInput) {
        if (pieceIndex == 8)
            return std::nullopt;
        if (at(p) == U':') {
            if (compress >= 0)
                return std::nullopt;
            ++p;
            compress = ++pieceIndex;
            continue;
        }
        const QStringView rest = input.sliced(p);
        if (rest.contains(u'.') && !rest.contains(u':')) {
            // An IPv4 address in the last two pieces. Chromium reads it with the IPv4 number forms, in
            // exactly four parts, where the standard wants four plain decimal numbers.
            const QList<QStringView> parts = rest.split(u'.');
            if (pieceIndex > 6 || parts.size() != 4)
                return std::nullopt;
            std::array<uint64_t, 4> numbers{};
            for (size_t i = 0; i < 4; ++i) {
                const std::optional<uint64_t> number = parseIpv4Number(parts[qsizetype(i)]);
                if (!number || *number > 255)
                    return std::nullopt;
                numbers[i] = *number;
            }
            address[size_t(pieceIndex)] = uint16_t(numbers[0] << 8 | numbers[1]);
            address[size_t(pieceIndex + 1)] = uint16_t(numbers[2] << 8 | numbers[3]);
            pieceIndex += 2;
            break;
        }
        int value = 0;
        int length = 0;
        while (length < 4 && isAsciiHexDigit(at(p))) {
            value = value * 16 + hexValue(at(p));
            ++p;
            ++length;
        }
        if (at(p) == U':') {
            ++p;
            if (at(p) == endOfInput)
                return std::nullopt;
        } else if (at(p) != endOfInput) {
            return std::nullopt;
        }
        address[size_t(pieceIndex)] = uint16_t(value);
        ++pieceIndex;
    }
    if (compress >= 0) {
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[size_t(pieceIndex)], address[size_t(compress + swaps - 1)]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }
    return address;
}

// The IPv6 serializer: lower-case hexadecimal, the first longest run of two or more zero pieces as "::".
QString serializeIpv6(const std::array<uint16_t, 8>& address)
{
    int compress = -1;
    int longest = 1;
    for (int i = 0; i < 8;) {
        int end = i;
        while (end < 8 && address[size_t(end)] == 0)
            ++end;
        if (end - i > longest) {
            longest = end - i;
            compress = i;
        }
        i = end == i ? i + 1 : end;
    }
    QString out = u"["_qs;
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[size_t(i)] == 0)
            continue;
        ignore0 = false;
        if (compress == i) {
            out += i == 0 ? u"::"_qs : u":"_qs;
            ignore0 = true;
            continue;
        }
        out += QString::number(address[size_t(i)], 16);
        if (i != 7)
            out += u':';
    }
    return out + u']';
}

// domain to ASCII: UTS #46 non-transitional processing with the bidi and joiner checks, hyphens and
// label lengths left unchecked. Chromium runs it only on hosts that hold something beyond ASCII.
std::optional<QString> domainToAscii(const QString& domain)
{
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status),
        &uidna_close);
    if (!idna)
        return std::nullopt;
    constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                 UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                 UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    QString out(domain.size() + 64, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII(idna.get(), reinterpret_cast<const UChar*>(domain.utf16()), int32_t(domain.size()),
                              reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &info, &status);
        // A long name does not fit the first guess; the second attempt has the length ICU asked for.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(length);
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignored) != 0 || length == 0)
            return std::nullopt;
        out.truncate(length);
        return out;
    }
    return std::nullopt;
}

bool isForbiddenDomainCodePoint(char16_t c)
{
    static constexpr std::u16string_view forbidden = u" #%/:<>?@[\\]^|";
    return c <= 0x20 || c == 0x7F || forbidden.find(c) != std::u16string_view::npos;
}

// One pass of Chromium's host canonicalizer: percent-decoded, ASCII lower-cased, a space and an asterisk
// escaped (where the standard fails on the space), and any other forbidden domain code point a failure.
std::optional<QString> canonicalHostText(QStringView input)
{
    QString text;
    if (input.contains(u'%'))
        text = QString::fromUtf8(QByteArray::fromPercentEncoding(input.toUtf8()));
    else
        text = input.toString();
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c == u' ')
            out += u"%20"_qs;
        else if (c == u'*')
            out += u"%2A"_qs;
        else if (isForbiddenDomainCodePoint(c.unicode()))
            return std::nullopt;
        else
            out += QChar(char16_t(asciiLower(c.unicode())));
    }
    return out;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The host parser for a special scheme: percent-decoded, to ASCII, then IPv4 when it ends in a number.
std::optional<QString> parseHost(QStringView input)
{
    if (input.startsWith(u'[')) {
        if (!input.endsWith(u']'))
            return std::nullopt;
        const auto address = parseIpv6(input.sliced(1, input.size() - 2));
        return address ? std::optional(serializeIpv6(*address)) : std::nullopt;
    }
    std::optional<QString> domain = canonicalHostText(input);
    // Chromium runs the mapping on what the first pass left and the pass again on its result, so an
    // escape that only the mapping brings out ("％２ｅ" to "%2e") is decoded too.
    if (domain && !isAscii(*domain)) {
        domain = domainToAscii(*domain);
        if (domain)
            domain = canonicalHostText(*domain);
        if (domain && !isAscii(*domain))
            return std::nullopt;
    }
    if (!domain || domain->isEmpty())
        return std::nullopt;
    if (endsInANumber(*domain)) {
        const std::optional<uint32_t> address = parseIpv4(*domain);
        return address ? std::optional(serializeIpv4(*address)) : std::nullopt;
    }
    return domain;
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
        for (m_pointer = 0;; ++m_pointer) {
            const char32_t c = at(m_pointer);
            switch (state) {
            case State::SchemeStart:
                if (isAsciiAlpha(c)) {
                    m_buffer += QChar(char16_t(asciiLower(c)));
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    --m_pointer;
                }
                break;
            case State::Scheme:
                if (isAsciiAlpha(c) || isAsciiDigit(c) || c == U'+' || c == U'-' || c == U'.') {
                    m_buffer += QChar(char16_t(asciiLower(c)));
                } else if (c == U':') {
                    if (m_buffer != u"http" && m_buffer != u"https")
                        return std::nullopt;
                    m_url.scheme = m_buffer;
                    m_buffer.clear();
                    state = m_base && m_base->scheme == m_url.scheme ? State::SpecialRelativeOrAuthority
                                                                     : State::SpecialAuthoritySlashes;
                } else {
                    m_buffer.clear();
                    state = State::NoScheme;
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
                if (c == U'/' && at(m_pointer + 1) == U'/') {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++m_pointer;
                } else {
                    state = State::Relative;
                    --m_pointer;
                }
                break;
            case State::Relative:
                m_url.scheme = m_base->scheme;
                if (isSpecialSlash(c)) {
                    state = State::RelativeSlash;
                } else {
                    copyAuthority();
                    m_url.path = m_base->path;
                    m_url.query = m_base->query;
                    if (c == U'?') {
                        m_url.query = QString();
                        state = State::Query;
                    } else if (c == U'#') {
                        m_url.fragment = QString();
                        state = State::Fragment;
                    } else if (c != endOfInput) {
                        m_url.query.reset();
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
                    if (m_atSignSeen)
                        m_buffer.prepend(u"%40"_qs);
                    m_atSignSeen = true;
                    appendUserinfo();
                } else if (c == endOfInput || isSpecialSlash(c) || c == U'?' || c == U'#') {
                    if (m_atSignSeen && m_buffer.isEmpty())
                        return std::nullopt;
                    // Back to the start of what came after the last "@": that is the host.
                    m_pointer -= qsizetype(m_bufferCodePoints) + 1;
                    m_buffer.clear();
                    m_bufferCodePoints = 0;
                    state = State::Host;
                } else {
                    appendToBuffer(c);
                }
                break;
            case State::Host:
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
                if (c == endOfInput || isSpecialSlash(c) || c == U'?' || c == U'#') {
                    if (isDoubleDotSegment(m_buffer)) {
                        shortenPath(m_url.path);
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
                    appendEncoded(m_buffer, c, pathSet);
                }
                break;
            case State::Query:
                if (c == endOfInput || c == U'#') {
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
    char32_t at(qsizetype pointer) const
    {
        return pointer >= 0 && size_t(pointer) < m_input.size() ? m_input[size_t(pointer)] : endOfInput;
    }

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
    size_t m_bufferCodePoints = 0;
    qsizetype m_pointer = 0;
    bool m_atSignSeen = false;
    bool m_insideBrackets = false;
    bool m_passwordTokenSeen = false;
};

} // namespace

QString WebUrl::origin() const
{
    QString out = scheme + u"://"_qs;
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
    QString out = origin() + path;
    if (query)
        out += u'?' + *query;
    if (fragment)
        out += u'#' + *fragment;
    return out;
}

QueryEncoding::QueryEncoding(const QByteArray& name)
    : m_encoder(name == "GBK" ? "GB18030" : name.constData()), m_decoder(name == "GBK" ? "GB18030" : name.constData()),
      m_gbk(name == "GBK")
{}

void QueryEncoding::append(QStringView text, QString& out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            appendEncoded(out, c.unicode(), specialQuerySet);
            continue;
        }
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView codePoint = text.sliced(i, length);
        const char32_t value = length == 2 ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
        i += length - 1;
        if (m_gbk && value == 0x20AC) {
            appendPercentByte(out, 0x80);
            continue;
        }
        const QByteArray bytes = m_encoder.encode(codePoint);
        // What the encoding cannot hold comes back as a substitute ("?", 0x1A, 0xFCFC, ...), which decodes to
        // something else; gbk has no four-byte sequences.
        if (QString(m_decoder.decode(bytes)) != codePoint || (m_gbk && bytes.size() == 4)) {
            out += u"%26%23"_qs + QString::number(uint(value)) + u"%3B"_qs;
            continue;
        }
        for (const char byte : bytes) {
            const auto b = static_cast<unsigned char>(byte);
            if (b >= 0x80 || specialQuerySet[b])
                appendPercentByte(out, b);
            else
                out += QLatin1Char(byte);
        }
    }
}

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

bool isSpecialScheme(QStringView scheme)
{
    return isWebScheme(scheme) || scheme.compare(u"ftp", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"ws", Qt::CaseInsensitive) == 0 || scheme.compare(u"wss", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"file", Qt::CaseInsensitive) == 0;
}

std::optional<WebUrl> parseWebUrl(QStringView input, const WebUrl* base, QueryEncoding* query)
{
    return BasicUrlParser(input, base, query).run();
}

} // namespace kestrova
