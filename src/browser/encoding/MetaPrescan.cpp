/*
 * Looks for the encoding that a page declares in a <meta> tag, working on the raw bytes before any
 * of them are decoded. One position moves forward through the first 1024 bytes: run recognises
 * what starts there, and skips it or hands a <meta> to meta, which collects attributes and judges
 * them together at the tag's end. The attribute readers move the same position and leave it on the
 * ">" that ends the tag. Running out of bytes anywhere means that nothing was found.
 */
#include "browser/encoding/MetaPrescan.h"

#include <QList>

#include <algorithm>

namespace kestrova::encoding {

namespace {

bool isSpace(uchar c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

bool isAsciiAlpha(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowered(uchar c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c);
}

// Both parts are lowered as they are read, so they can be compared with lower-case text directly.
struct Attribute
{
    QByteArray name;
    QByteArray value;
};

// The bytes the prescan may look at; reading past them ends it with nothing found.
class Prescan
{
public:
    // Only a view is kept: the bytes must outlive the Prescan.
    explicit Prescan(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<MetaCharset> run()
    {
        // The step at the end of each turn passes one byte, so every branch that goes on leaves
        // m_at on the last byte of what it skipped, such as the ">".
        for (; !atEnd(); ++m_at) {
            if (startsWith("<!--")) {
                // The comment ends at the first "-->" whose ">" comes after the "<" (so "<!-->" is one).
                const qsizetype end = m_bytes.indexOf("-->", m_at + 2);
                if (end < 0)
                    return std::nullopt;
                // This is the ">" of "-->". For "<!-->" the search from 2 finds "-->" at 2, and
                // m_at becomes 4.
                m_at = end + 2;
            } else if (startsWithNoCase("<meta") && m_at + 5 < m_bytes.size() &&
                       (isSpace(byte(m_at + 5)) || byte(m_at + 5) == '/')) {
                // The byte after the name is left for attribute to skip. As it must be a space or
                // "/", "<metadata" is taken as another tag below.
                m_at += 5;
                if (std::optional<MetaCharset> found = meta())
                    return found;
                if (atEnd())
                    return std::nullopt;
            } else if (byte(m_at) == '<' && m_at + 1 < m_bytes.size() &&
                       (isAsciiAlpha(byte(m_at + 1)) ||
                        (byte(m_at + 1) == '/' && m_at + 2 < m_bytes.size() && isAsciiAlpha(byte(m_at + 2))))) {
                // Another tag: its attributes may hold anything, "<meta" too.
                while (!atEnd() && !isSpace(byte(m_at)) && byte(m_at) != '>')
                    ++m_at;
                // Reading attributes properly keeps a quoted ">" from ending the tag: all of <a
                // title="<meta charset=gbk>"> is passed over.
                while (attribute()) {
                }
                // attribute gives nullopt both for the tag's end and for the end of the bytes;
                // only atEnd tells which it was.
                if (atEnd())
                    return std::nullopt;
            } else if (startsWith("<!") || startsWith("</") || startsWith("<?")) {
                // Quotes have no meaning here: a doctype ends at its first ">".
                const qsizetype end = m_bytes.indexOf('>', m_at + 1);
                if (end < 0)
                    return std::nullopt;
                m_at = end;
            }
        }
        return std::nullopt;
    }

private:
    bool atEnd() const { return m_at >= m_bytes.size(); }
    uchar byte(qsizetype at) const { return uchar(m_bytes[at]); }
    bool startsWith(QByteArrayView text) const { return m_bytes.sliced(m_at).startsWith(text); }
    // Only the page's bytes are lowered, so text has to be in lower case already.
    bool startsWithNoCase(QByteArrayView text) const
    {
        if (m_bytes.size() - m_at < text.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (lowered(byte(m_at + i)) != text[i])
                return false;
        return true;
    }

    // The attributes of a <meta>, from just after "<meta".
    std::optional<MetaCharset> meta()
    {
        // The first attribute of a name counts, and repeats are ignored.
        QList<QByteArray> seen;
        bool gotPragma = false;
        // A charset inside content counts only together with http-equiv="content-type"; a charset
        // attribute needs no such partner. As attributes come in any order, this is settled after
        // the loop.
        enum class NeedPragma { Unknown, Yes, No } needPragma = NeedPragma::Unknown;
        std::optional<Encoding> charset;
        QByteArray label;
        bool charsetFailed = false;
        while (std::optional<Attribute> found = attribute()) {
            if (seen.contains(found->name))
                continue;
            seen.append(found->name);
            if (found->name == "http-equiv") {
                gotPragma = gotPragma || found->value == "content-type";
            } else if (found->name == "content") {
                // A charset attribute wins over content in either order. If it came first, content
                // is skipped here, even when its label was unknown; if it comes later, it
                // overwrites what content gave.
                if (charset || charsetFailed)
                    continue;
                if (const QByteArray fromContent = charsetInContent(found->value); !fromContent.isNull()) {
                    if (const std::optional<Encoding> encoding = encodingForLabel(fromContent)) {
                        charset = encoding;
                        label = fromContent;
                        needPragma = NeedPragma::Yes;
                    }
                }
            } else if (found->name == "charset") {
                charset = encodingForLabel(found->value);
                charsetFailed = !charset;
                label = found->value;
                needPragma = NeedPragma::No;
            }
        }
        // atEnd means the bytes ran out before the tag's ">", and a declaration cut off like that
        // is not used.
        if (atEnd() || needPragma == NeedPragma::Unknown || (needPragma == NeedPragma::Yes && !gotPragma) || !charset)
            return std::nullopt;
        Encoding encoding = *charset;
        // A tag that could be read here one byte a character cannot be in UTF-16, so such a label
        // is taken as UTF-8. The label returned still is the one the page gave.
        if (encoding == Encoding::Utf16Be || encoding == Encoding::Utf16Le)
            encoding = Encoding::Utf8;
        else if (encoding == Encoding::XUserDefined)
            encoding = Encoding::Windows1252;
        return MetaCharset{label.trimmed(), encoding};
    }

    // HTML's "get an attribute": nullopt at the tag's end (and at the end of the bytes).
    std::optional<Attribute> attribute()
    {
        while (!atEnd() && (isSpace(byte(m_at)) || byte(m_at) == '/'))
            ++m_at;
        if (atEnd() || byte(m_at) == '>')
            return std::nullopt;
        Attribute found;
        // The name, up to "=", white space, "/" or ">".
        for (;; ++m_at) {
            if (atEnd())
                return std::nullopt;
            const uchar c = byte(m_at);
            // A "=" in first place belongs to the name: "=x" is an attribute called "=x" without a
            // value.
            if (c == '=' && !found.name.isEmpty()) {
                ++m_at;
                return withValue(std::move(found));
            }
            if (isSpace(c))
                break;
            // The position stays on this byte, so the next call skips the "/" or ends at the ">".
            if (c == '/' || c == '>')
                return found;
            found.name += lowered(c);
        }
        while (!atEnd() && isSpace(byte(m_at)))
            ++m_at;
        if (atEnd())
            return std::nullopt;
        // White space may stand before the "=". Anything else here starts the next attribute or
        // ends the tag, and is left for the next call.
        if (byte(m_at) != '=')
            return found;
        ++m_at;
        return withValue(std::move(found));
    }

    std::optional<Attribute> withValue(Attribute found)
    {
        while (!atEnd() && isSpace(byte(m_at)))
            ++m_at;
        if (atEnd())
            return std::nullopt;
        const uchar first = byte(m_at);
        if (first == '"' || first == '\'') {
            for (++m_at; !atEnd(); ++m_at) {
                if (byte(m_at) == first) {
                    // Past the closing quote, which would otherwise become part of the next
                    // attribute's name.
                    ++m_at;
                    return found;
                }
                found.value += lowered(byte(m_at));
            }
            return std::nullopt;
        }
        // The value is empty, and the ">" is left to end the tag.
        if (first == '>')
            return found;
        for (; !atEnd(); ++m_at) {
            const uchar c = byte(m_at);
            // A "/" does not end an unquoted value: charset=utf-8/> has the value "utf-8/".
            if (isSpace(c) || c == '>')
                return found;
            found.value += lowered(c);
        }
        return std::nullopt;
    }

    // HTML's "extracting a character encoding from a meta element": the label after "charset=" in a
    // content attribute's value; a null array for none.
    static QByteArray charsetInContent(QByteArrayView content)
    {
        qsizetype at = 0;
        for (;;) {
            const qsizetype found = content.indexOf("charset", at);
            if (found < 0)
                return {};
            // A "charset" without "=" after it is passed over and the search goes on, so "charset
            // charset=gbk" gives "gbk".
            at = found + 7;
            while (at < content.size() && isSpace(uchar(content[at])))
                ++at;
            if (at < content.size() && content[at] == '=')
                break;
        }
        ++at;
        while (at < content.size() && isSpace(uchar(content[at])))
            ++at;
        if (at == content.size())
            return {};
        const char quote = content[at];
        if (quote == '"' || quote == '\'') {
            const qsizetype end = content.indexOf(quote, at + 1);
            // A quote that is never closed gives no label at all, not the rest of the value.
            return end < 0 ? QByteArray() : content.sliced(at + 1, end - at - 1).toByteArray();
        }
        // Without quotes, white space or ";" ends the label: "text/html; charset=gbk; a" gives
        // "gbk".
        qsizetype end = at;
        while (end < content.size() && !isSpace(uchar(content[end])) && content[end] != ';')
            ++end;
        return content.sliced(at, end - at).toByteArray();
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

} // namespace

std::optional<MetaCharset> prescanMetaCharset(QByteArrayView page)
{
    // first must not be asked for more bytes than there are, hence the minimum for pages under
    // 1024 bytes.
    return Prescan(page.first(std::min<qsizetype>(page.size(), 1024))).run();
}

} // namespace kestrova::encoding
