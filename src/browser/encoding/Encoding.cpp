/*
 * Resolves the label a text declares to an encoding, and gives back an encoding's name or the
 * encoding to write in. Labels are found by binary search in a sorted table, names by using the
 * enum value as an index. No state is kept between calls, but the name list has to stay in the
 * enum's order.
 */
#include "browser/encoding/Encoding.h"

#include "browser/encoding/EncodingData.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kestrova::encoding {

namespace {

bool isAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

} // namespace

std::optional<Encoding> encodingForLabel(QByteArrayView label)
{
    while (!label.isEmpty() && isAsciiWhitespace(label.front()))
        label = label.sliced(1);
    while (!label.isEmpty() && isAsciiWhitespace(label.back()))
        label.chop(1);
    // The longest label has 19 bytes ("cseucpkdfmtjapanese"): anything longer names nothing.
    char lowered[24];
    // One byte of the buffer is kept for the terminator, so 23 bytes is the most that gets copied.
    if (label.isEmpty() || label.size() >= qsizetype(sizeof lowered))
        return std::nullopt;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const char c = label[i];
        lowered[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    lowered[label.size()] = 0;
    const auto* end = std::end(data::labels);
    // The search gives the first entry not below the key, which for an unknown label is a
    // neighbour or the end; hence the equality test after it. The comparison must order labels as
    // the table does.
    const auto* found =
        std::lower_bound(std::begin(data::labels), end, lowered,
                         [](const data::Label& entry, const char* key) { return std::strcmp(entry.label, key) < 0; });
    if (found == end || std::strcmp(found->label, lowered) != 0)
        return std::nullopt;
    return found->encoding;
}

QByteArray encodingName(Encoding encoding)
{
    static const char* const names[] = {
        "UTF-8",        "IBM866",       "ISO-8859-2",   "ISO-8859-3",     "ISO-8859-4",     "ISO-8859-5",
        "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-8-I",   "ISO-8859-10",    "ISO-8859-13",
        "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "KOI8-R",         "KOI8-U",         "macintosh",
        "windows-874",  "windows-1250", "windows-1251", "windows-1252",   "windows-1253",   "windows-1254",
        "windows-1255", "windows-1256", "windows-1257", "windows-1258",   "x-mac-cyrillic", "GBK",
        "gb18030",      "Big5",         "EUC-JP",       "ISO-2022-JP",    "Shift_JIS",      "EUC-KR",
        "replacement",  "UTF-16BE",     "UTF-16LE",     "x-user-defined",
    };
    // Holds only while XUserDefined is the last enumerator. It catches a missing name, not two
    // names in the wrong order.
    static_assert(std::size(names) == size_t(Encoding::XUserDefined) + 1);
    return QByteArray(names[size_t(encoding)]);
}

Encoding outputEncoding(Encoding encoding)
{
    if (encoding == Encoding::Replacement || encoding == Encoding::Utf16Be || encoding == Encoding::Utf16Le)
        return Encoding::Utf8;
    return encoding;
}

} // namespace kestrova::encoding
