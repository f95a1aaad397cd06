#include "browser/VisibleText.h"

#include <algorithm>

namespace kestrova {

using html::Node;
using html::Tag;

namespace {

// Runs of collapsible white space become one space; block boundaries become line breaks. The text is
// gathered as UTF-8, where every collapsible space is one byte, and decoded once at the end.
class InnerTextBuilder
{
public:
    // Writes into buffer, which one page's links share so that each text needs no allocation of its own.
    InnerTextBuilder(std::string& buffer, TextBudget& budget)
        : m_out(buffer), m_budget(budget), m_perTextLeft(budget.perText())
    {
        m_out.clear();
    }

    // No byte more fits: the text is cut here.
    bool full() const { return m_cut || m_perTextLeft == 0 || m_budget.remaining() == 0; }

    void text(const char* data, size_t length, bool preserve)
    {
        const QByteArrayView text(data, qsizetype(length));
        qsizetype i = 0;
        while (i < text.size() && !full()) {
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
                append(" ", 1);
            m_pendingSpace = false;
            append(text.data() + i, size_t(end - i));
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
        append(&c, 1);
        m_atLineStart = true;
    }
    // A table cell starts a box of its own: its leading white space collapses away.
    void boxStart()
    {
        m_pendingSpace = false;
        m_atLineStart = true;
    }
    QString result()
    {
        // Leading and trailing white space is trimmed; a no-break space stays, as in a browser.
        size_t begin = 0;
        size_t end = m_out.size();
        while (begin < end && isSpace(m_out[begin]))
            ++begin;
        while (end > begin && isSpace(m_out[end - 1]))
            --end;
        QString text = QString::fromUtf8(m_out.data() + begin, qsizetype(end - begin));
        // myhtml passes bytes that are no UTF-8 through, and each becomes a replacement character of three
        // bytes: the text still keeps to its budget.
        if (text.contains(QChar::ReplacementCharacter)) {
            QByteArray utf8 = text.toUtf8();
            const qsizetype grown = utf8.size() - qsizetype(m_out.size());
            if (grown > 0) {
                const qsizetype extra = std::min({grown, m_perTextLeft, m_budget.remaining()});
                if (extra < grown) {
                    qsizetype length = qsizetype(m_out.size()) + extra;
                    while (length > 0 && (uchar(utf8[length]) & 0xC0) == 0x80)
                        --length;
                    utf8.truncate(length);
                    text = QString::fromUtf8(utf8);
                }
                m_budget.spend(extra);
            }
        }
        return text;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void flushBreaks()
    {
        if (m_pendingBreaks > 0)
            append("\n\n", size_t(std::min(m_pendingBreaks, 2)));
        m_pendingBreaks = 0;
    }

    // Appends as much as the budget leaves room for, cut between two UTF-8 characters.
    void append(const char* data, size_t length)
    {
        const size_t room = size_t(std::min(m_perTextLeft, m_budget.remaining()));
        if (length > room) {
            length = room;
            while (length > 0 && (uchar(data[length]) & 0xC0) == 0x80)
                --length;
            m_cut = true;
        }
        m_out.append(data, length);
        m_perTextLeft -= qsizetype(length);
        m_budget.spend(qsizetype(length));
    }

    std::string& m_out;
    TextBudget& m_budget;
    qsizetype m_perTextLeft;
    bool m_cut = false;
    int m_pendingBreaks = 0;
    bool m_pendingSpace = false;
    bool m_atLineStart = true;
};

// Elements a browser's default style sheet does not render, so they add nothing to innerText.
bool isUnrendered(Node node)
{
    if (!node.isHtml())
        return false;
    switch (node.tag()) {
    case Tag::Head:
    case Tag::Title:
    case Tag::Script:
    case Tag::Style:
    case Tag::Template:
    case Tag::NoScript:
    case Tag::Meta:
    case Tag::Link:
    case Tag::Base:
    case Tag::DataList:
    case Tag::Param:
    case Tag::Rp:
    case Tag::Area:
    case Tag::NoEmbed:
    case Tag::NoFrames:
    // Replaced elements: their children are fallback content, and form controls show no child text.
    case Tag::IFrame:
    case Tag::Object:
    case Tag::Video:
    case Tag::Audio:
    case Tag::Canvas:
    case Tag::TextArea:
        return true;
    default:
        return node.hasAttribute("hidden");
    }
}

// Required line breaks around an element: 2 for a paragraph, 1 for other block boxes, 0 for inline.
int blockBreaks(Node node)
{
    if (!node.isHtml())
        return 0;
    switch (node.tag()) {
    case Tag::P:
        return 2;
    case Tag::Address:
    case Tag::Article:
    case Tag::Aside:
    case Tag::BlockQuote:
    case Tag::Body:
    case Tag::Caption:
    case Tag::Center:
    case Tag::Dd:
    case Tag::Details:
    case Tag::Dialog:
    case Tag::Dir:
    case Tag::Div:
    case Tag::Dl:
    case Tag::Dt:
    case Tag::Fieldset:
    case Tag::FigCaption:
    case Tag::Figure:
    case Tag::Footer:
    case Tag::Form:
    case Tag::H1:
    case Tag::H2:
    case Tag::H3:
    case Tag::H4:
    case Tag::H5:
    case Tag::H6:
    case Tag::Header:
    case Tag::HGroup:
    case Tag::Hr:
    case Tag::Html:
    case Tag::Legend:
    case Tag::Li:
    case Tag::Listing:
    case Tag::Main:
    case Tag::Menu:
    case Tag::Nav:
    case Tag::Ol:
    case Tag::Option:
    case Tag::OptGroup:
    case Tag::PlainText:
    case Tag::Pre:
    case Tag::Section:
    case Tag::Summary:
    case Tag::Table:
    case Tag::TBody:
    case Tag::TFoot:
    case Tag::THead:
    case Tag::Ul:
    case Tag::Xmp:
        return 1;
    default:
        return 0;
    }
}

bool preservesSpace(Node node)
{
    if (!node.isHtml())
        return false;
    const Tag tag = node.tag();
    return tag == Tag::Pre || tag == Tag::Listing || tag == Tag::Xmp || tag == Tag::PlainText;
}

Node nextElementSibling(Node node)
{
    for (node = node.nextSibling(); node; node = node.nextSibling())
        if (node.tag() != Tag::Text && node.tag() != Tag::Comment)
            return node;
    return Node();
}

bool isCell(Node node)
{
    return node.is(Tag::Td) || node.is(Tag::Th);
}

// A row is followed by another row of the same table, in its own group or in a later one.
bool hasFollowingRow(Node row)
{
    for (Node next = nextElementSibling(row); next; next = nextElementSibling(next))
        if (next.is(Tag::Tr))
            return true;
    for (Node group = nextElementSibling(row.parent()); group; group = nextElementSibling(group))
        for (Node child = group.firstChild(); child; child = child.nextSibling())
            if (child.is(Tag::Tr))
                return true;
    return false;
}

} // namespace

QString innerText(Node element, std::string& buffer, TextBudget& budget)
{
    InnerTextBuilder builder(buffer, budget);
    int preserveDepth = preservesSpace(element) ? 1 : 0;
    walk(
        element,
        [&](Node node) {
            budget.spend(1);
            const Tag tag = node.tag();
            if (tag == Tag::Text) {
                const QByteArrayView text = node.text();
                builder.text(text.data(), size_t(text.size()), preserveDepth > 0);
                return false;
            }
            if (tag == Tag::Comment || isUnrendered(node))
                return false;
            if (node.is(Tag::Br)) {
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
        [&](Node node, bool entered) {
            if (!entered)
                return; // text, comment, line break or not rendered
            if (preservesSpace(node))
                --preserveDepth;
            if (isCell(node) && isCell(nextElementSibling(node)))
                builder.literal('\t');
            else if (node.is(Tag::Tr) && hasFollowingRow(node))
                builder.literal('\n');
            else if (const int breaks = blockBreaks(node))
                builder.requiredBreaks(breaks);
        },
        [&] { return builder.full(); });
    return builder.result();
}

} // namespace kestrova
