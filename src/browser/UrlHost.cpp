#include "browser/UrlHost.h"

#include <unicode/uidna.h>

#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kestrova {

namespace {

constexpr char32_t endOfInput = 0xFFFFFFFF;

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
    // ICU's UTS #46 object is immutable once made, so every thread shares this one.
    static const std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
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

} // namespace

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

} // namespace kestrova
