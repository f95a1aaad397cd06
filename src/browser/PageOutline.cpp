/*
 * Flattens a tree walk into one vector of elements in document order and answers selector queries
 * against it. The builder appends tag names and attribute values to one byte pool and text to
 * another, and elements refer to both by offset and size, which stay valid while the pools grow. A
 * stack of open elements supplies parent indexes and tells where each text range ends, so opens
 * and closes have to pair up. Queries take a parsed selector, scan the elements and climb parent
 * indexes; strings become QString only when a caller asks for them.
 */
#include "browser/PageOutline.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace kestrova {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Every code unit from 0x80 up counts, so names in other scripts and both halves of a surrogate
// pair stay whole. There is no escape syntax: a backslash ends the name, and parse then refuses
// the selector.
bool isNameCharacter(QChar c)
{
    return c.unicode() >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
}

// Fixed positions let openElement recognise id and class by index; the assertion below stops the
// build if keptAttributes is reordered without them.
constexpr int idAttribute = 0;
constexpr int classAttribute = 1;
static_assert(PageOutline::keptAttributes[idAttribute] == "id" &&
              PageOutline::keptAttributes[classAttribute] == "class");

// Whether bytes spell lower with ASCII case ignored; called for every element and attribute, so no more than
// a length check for most.
bool equalsLower(QByteArrayView bytes, std::string_view lower)
{
    if (std::size_t(bytes.size()) != lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = bytes[qsizetype(i)];
        // Only bytes is folded, so lower must already be in lower case or it can never match.
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != lower[i])
            return false;
    }
    return true;
}

// The index in keptAttributes of a name (ASCII case ignored), or -1.
int keptAttributeIndex(QByteArrayView name)
{
    const auto& kept = PageOutline::keptAttributes;
    for (std::size_t i = 0; i < std::size(kept); ++i)
        if (equalsLower(name, kept[i]))
            return int(i);
    return -1;
}

bool isRawText(QByteArrayView tag)
{
    return equalsLower(tag, "script") || equalsLower(tag, "style") || equalsLower(tag, "noscript");
}

// Elements that start a line of their own; a blank at their edges keeps the words of two of them apart, as a
// reader sees them, where textContent would run them together.
bool isBlock(QByteArrayView lowerTag)
{
    static constexpr std::string_view blocks[] = {
        "address", "article", "aside",    "blockquote", "body",   "br",     "caption", "dd",  "details", "div",
        "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",    "h1",  "h2",      "h3",
        "h4",      "h5",      "h6",       "header",     "hr",     "li",     "main",    "nav", "ol",      "option",
        "p",       "pre",     "section",  "summary",    "table",  "td",     "th",      "tr",  "ul"};
    // binary_search needs sorted names, so a tag inserted out of order fails to compile instead of
    // being missed at run time.
    static_assert(std::is_sorted(std::begin(blocks), std::end(blocks)));
    return std::binary_search(std::begin(blocks), std::end(blocks),
                              std::string_view(lowerTag.data(), std::size_t(lowerTag.size())));
}

// The longest start of bytes that fits in room and does not cut a UTF-8 sequence in two.
QByteArrayView fitting(QByteArrayView bytes, std::size_t room)
{
    if (std::size_t(bytes.size()) <= room)
        return bytes;
    // bytes[cut] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so it moves back to the lead byte. For 61 C3 A9 with room 2, A9 is a
    // continuation, cut becomes 1 at C3, and only 61 is kept.
    qsizetype cut = qsizetype(room);
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.first(cut);
}

} // namespace

// Each pass of the loop reads one compound and the white space after it. "div.x #y" gives two: tag
// div with class x, then id y with an empty tag.
std::optional<PageOutline::Selector> PageOutline::Selector::parse(QStringView text)
{
    Selector selector;
    const QStringView trimmed = text.trimmed();
    qsizetype i = 0;
    while (i < trimmed.size()) {
        Compound compound;
        bool any = false;
        if (trimmed[i] == u'*') {
            any = true;
            ++i;
        } else if (isNameCharacter(trimmed[i])) {
            const qsizetype start = i;
            while (i < trimmed.size() && isNameCharacter(trimmed[i]))
                ++i;
            // Stored tag names are lower case, so the selector's tag is folded once here and
            // matching can compare bytes directly. Ids and classes keep their case and match
            // exactly.
            compound.tag = trimmed.sliced(start, i - start).toUtf8().toLower();
            any = true;
        }
        while (i < trimmed.size() && (trimmed[i] == u'#' || trimmed[i] == u'.')) {
            const QChar kind = trimmed[i++];
            const qsizetype start = i;
            while (i < trimmed.size() && isNameCharacter(trimmed[i]))
                ++i;
            if (i == start)
                return std::nullopt;
            const QByteArray name = trimmed.sliced(start, i - start).toUtf8();
            // Two different ids can never match the same element; keeping the last is as good as any.
            if (kind == u'#')
                compound.id = name;
            else
                compound.classes.append(name);
            any = true;
        }
        // Reached with nothing read when a compound starts with a character outside the language.
        // In "ul > li" the blank after ul is skipped, then ">" begins no compound and the whole
        // selector is refused.
        if (!any)
            return std::nullopt;
        selector.m_compounds.push_back(std::move(compound));
        if (i == trimmed.size())
            break;
        // Only the descendant combinator: a run of white space.
        if (!trimmed[i].isSpace())
            return std::nullopt;
        // The text was trimmed, so a character always follows this run and the next pass has
        // something to read.
        while (i < trimmed.size() && trimmed[i].isSpace())
            ++i;
    }
    if (selector.m_compounds.empty())
        return std::nullopt;
    return selector;
}

QByteArrayView PageOutline::view(const std::string& pool, Range range)
{
    return QByteArrayView(pool.data() + range.begin, qsizetype(range.size));
}

bool PageOutline::matches(const Selector::Compound& compound, const Element& element) const
{
    // An empty part of a compound sets no condition, so "*" matches every element. An element
    // without an id has an empty range, which differs from any wanted id.
    if (!compound.tag.isEmpty() && view(m_strings, element.tag) != compound.tag)
        return false;
    if (!compound.id.isEmpty() && view(m_strings, element.id) != compound.id)
        return false;
    if (compound.classes.isEmpty())
        return true;
    const QByteArrayView classes = view(m_strings, element.classes);
    return std::all_of(compound.classes.begin(), compound.classes.end(), [classes](const QByteArray& wanted) {
        // indexOf also hits inside longer names, so a hit counts only with white space or the
        // value's edge on both sides. Looking for "b" in "ab b", the hit at 1 follows "a" and is
        // passed over; the one at 3 is accepted.
        for (qsizetype at = classes.indexOf(wanted); at >= 0; at = classes.indexOf(wanted, at + 1)) {
            const qsizetype end = at + wanted.size();
            if ((at == 0 || isAsciiSpace(classes[at - 1])) && (end == classes.size() || isAsciiSpace(classes[end])))
                return true;
        }
        return false;
    });
}

bool PageOutline::matches(const Selector& selector, std::size_t element) const
{
    const auto& compounds = selector.m_compounds;
    if (!matches(compounds.back(), m_elements[element]))
        return false;
    // With descendant combinators alone, taking the nearest ancestor that matches each step is never wrong:
    // any farther one leaves fewer ancestors for the steps still to come.
    std::int32_t at = m_elements[element].parent;
    // The last compound was tested on the element itself, so the climb starts with the one before
    // it and works outward.
    for (auto step = compounds.rbegin() + 1; step != compounds.rend(); ++step) {
        while (at >= 0 && !matches(*step, m_elements[std::size_t(at)]))
            at = m_elements[std::size_t(at)].parent;
        if (at < 0)
            return false;
        // Moving above the matched ancestor keeps one element from serving two steps: "div div
        // div" needs three nested divs.
        at = m_elements[std::size_t(at)].parent;
    }
    return true;
}

int PageOutline::count(const Selector& selector) const
{
    int found = 0;
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        found += matches(selector, i) ? 1 : 0;
    return found;
}

std::optional<int> PageOutline::match(const Selector& selector, int index) const
{
    if (index < 0)
        return std::nullopt;
    // The index drops only on a match, because && skips the decrement otherwise. With index 1 the
    // first match lowers it to 0 and the second is returned.
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        if (matches(selector, i) && index-- == 0)
            return int(i);
    return std::nullopt;
}

// Only the matched element has to stand inside; the selector's outer steps may be met by ancestors
// above it, since matches climbs to the top.
std::vector<int> PageOutline::matchesWithin(const Selector& selector, int element) const
{
    std::vector<int> found;
    const auto inside = [this, element](std::size_t candidate) {
        for (std::int32_t at = m_elements[candidate].parent; at >= 0; at = m_elements[std::size_t(at)].parent)
            if (at == element)
                return true;
        return false;
    };
    // In document order an element's descendants follow it without a gap.
    for (std::size_t i = std::size_t(element) + 1; i < m_elements.size() && inside(i); ++i)
        if (matches(selector, i))
            found.push_back(int(i));
    return found;
}

QString PageOutline::tagName(int element) const
{
    return QString::fromUtf8(view(m_strings, m_elements.at(std::size_t(element)).tag));
}

// A child's text lies within its parent's range, so nested elements share the same bytes. White
// space is collapsed on this copy, because altering the pool would shift every stored offset.
QString PageOutline::text(int element) const
{
    return QString::fromUtf8(view(m_text, m_elements.at(std::size_t(element)).text)).simplified();
}

QString PageOutline::attribute(int element, QStringView name) const
{
    // An attribute name that isn't kept gives -1, which no stored index equals, so the loop finds
    // nothing and the result is empty.
    const int wanted = keptAttributeIndex(name.toUtf8());
    const Element& e = m_elements.at(std::size_t(element));
    for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
        if (m_attributes[i].name == wanted)
            return QString::fromUtf8(view(m_strings, m_attributes[i].value));
    return {};
}

QStringList PageOutline::classes(int element) const
{
    const QByteArrayView value = view(m_strings, m_elements.at(std::size_t(element)).classes);
    QStringList list;
    qsizetype i = 0;
    while (i < value.size()) {
        while (i < value.size() && isAsciiSpace(value[i]))
            ++i;
        const qsizetype start = i;
        while (i < value.size() && !isAsciiSpace(value[i]))
            ++i;
        // White space at the end of the value leaves an empty run, which must not become a class.
        if (i > start)
            list.append(QString::fromUtf8(value.sliced(start, i - start)));
    }
    return list;
}

PageOutline::Builder::Builder(std::size_t maximumBytes, int maximumElements)
    : m_maximumBytes(maximumBytes), m_maximumElements(maximumElements)
{}

PageOutline::Range PageOutline::Builder::keep(QByteArrayView bytes, bool lower)
{
    std::string& pool = m_outline.m_strings;
    // Taking the smaller of limit and size keeps the unsigned subtraction from wrapping below
    // zero. With a limit of 100 and 90 bytes used, 10 more fit; a full pool yields an empty range.
    // Offsets are 32 bits wide, so the limit has to stay below 4 GiB.
    const QByteArrayView kept = fitting(bytes, m_maximumBytes - std::min(m_maximumBytes, pool.size()));
    const Range range{std::uint32_t(pool.size()), std::uint32_t(kept.size())};
    pool.append(kept.data(), std::size_t(kept.size()));
    if (lower)
        std::transform(pool.begin() + range.begin, pool.end(), pool.begin() + range.begin,
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return range;
}

void PageOutline::Builder::openElement(QByteArrayView tag, std::span<const Attribute> attributes, bool foreign)
{
    const bool rawText = !foreign && isRawText(tag);
    // Counted before the element cap is checked, so the text of a script past the cap is still
    // left out.
    m_rawTextDepth += rawText ? 1 : 0;
    if (m_outline.m_elements.size() >= std::size_t(m_maximumElements)) {
        // The placeholder gives the matching closeElement something to pop; without it that call
        // would close an enclosing element too early. The element count never shrinks, so once the
        // cap is reached no later element is stored and none can take -1 from a placeholder as its
        // parent.
        m_open.push_back({-1, rawText});
        return;
    }
    Element element;
    element.tag = keep(tag, true);
    element.block = isBlock(view(m_outline.m_strings, element.tag));
    // Has to come before text.begin is taken, so this blank belongs to what precedes the element.
    if (element.block)
        separate();
    element.parent = m_open.empty() ? -1 : m_open.back().element;
    element.text.begin = std::uint32_t(m_outline.m_text.size());
    element.foreign = foreign;
    element.firstAttribute = std::uint32_t(m_outline.m_attributes.size());
    for (const Attribute& attribute : attributes) {
        const int name = keptAttributeIndex(attribute.name);
        // Repeated names can't push an element past the number of kept attributes. An element's
        // attributes are all stored here before another opens, so a first index and a count are
        // enough to find them.
        if (name < 0 || element.attributeCount == std::size(keptAttributes))
            continue;
        const Range value = keep(attribute.value, false);
        m_outline.m_attributes.push_back({std::uint8_t(name), value});
        ++element.attributeCount;
        if (name == idAttribute)
            element.id = value;
        else if (name == classAttribute)
            element.classes = value;
    }
    m_open.push_back({std::int32_t(m_outline.m_elements.size()), rawText});
    m_outline.m_elements.push_back(element);
}

void PageOutline::Builder::text(QByteArrayView utf8)
{
    // Blanks from separate come through here too, so they also stop inside raw text and after a
    // cut.
    if (m_rawTextDepth > 0 || m_textFull)
        return;
    std::string& text = m_outline.m_text;
    const QByteArrayView kept = fitting(utf8, m_maximumBytes - std::min(m_maximumBytes, text.size()));
    text.append(kept.data(), std::size_t(kept.size()));
    // Once a text is cut, nothing after it may follow as if it came right after the cut.
    m_textFull = kept.size() < utf8.size();
}

void PageOutline::Builder::separate()
{
    // Only a plain space is looked for; after a newline a second blank is added, which does no
    // harm because reading collapses the run.
    if (!m_outline.m_text.empty() && m_outline.m_text.back() != ' ')
        text(" ");
}

void PageOutline::Builder::closeElement()
{
    if (m_open.empty())
        return;
    const Open open = m_open.back();
    m_open.pop_back();
    m_rawTextDepth -= open.rawText ? 1 : 0;
    if (open.element < 0)
        return;
    Element& element = m_outline.m_elements[std::size_t(open.element)];
    // The blank goes in before the size is taken. Two paragraphs "a" and "b" store "a b ": the
    // first covers bytes 0 and 1, the second 2 and 3, and the second adds no blank on opening
    // because one is already there.
    if (element.block)
        separate();
    element.text.size = std::uint32_t(m_outline.m_text.size()) - element.text.begin;
    // The title is read only after its size is set, since until then its range is empty. The first
    // one settles it, even if its text is blank.
    if (!m_haveTitle && !element.foreign && view(m_outline.m_strings, element.tag) == "title") {
        m_haveTitle = true;
        m_outline.m_title = m_outline.text(open.element);
    }
}

PageOutline PageOutline::Builder::finish()
{
    // An element's text size stays 0 until it is closed, so leftovers must be closed before the
    // outline is handed over. The outline is moved out, which leaves the builder spent.
    while (!m_open.empty())
        closeElement();
    return std::move(m_outline);
}

} // namespace kestrova
