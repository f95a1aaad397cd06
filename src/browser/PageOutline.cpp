/*
 * Turns a walk of a parse tree into flat arrays and answers selector queries over them. The
 * Builder appends elements in document order and stores names, attribute values and text in two
 * shared strings, with elements holding ranges into them. Closing an element fixes its end index
 * and text size, so queries can be trusted to work only on what finish returns. Queries bind a
 * selector to the page's table of tag names, then go through the elements by index, where an
 * element's descendants are the indexes from just after it up to its end.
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

// Anything from 0x80 up counts, so letters outside ASCII and both halves of a surrogate pair pass.
// A digit may come first, and there is no escape syntax.
bool isNameCharacter(QChar c)
{
    return c.unicode() >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
}

// Whether bytes spell lower with ASCII case ignored; called for every element and attribute, so no more than
// a length check for most.
bool equalsLower(QByteArrayView bytes, std::string_view lower)
{
    if (std::size_t(bytes.size()) != lower.size())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = bytes[qsizetype(i)];
        // Only bytes is folded, so lower must be given in lower case: "ID" equals "id", but
        // nothing would equal "Id".
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != lower[i])
            return false;
    }
    return true;
}

bool startsWithLower(QByteArrayView bytes, std::string_view lower)
{
    // Strictly longer, so a bare "data-" is not kept while "data-x" is.
    return std::size_t(bytes.size()) > lower.size() && equalsLower(bytes.first(qsizetype(lower.size())), lower);
}

bool isKeptAttribute(QByteArrayView name)
{
    const auto& kept = PageOutline::keptAttributes;
    return startsWithLower(name, PageOutline::keptAttributePrefix) ||
           std::any_of(std::begin(kept), std::end(kept), [name](std::string_view k) { return equalsLower(name, k); });
}

bool isRawText(QByteArrayView tag)
{
    return equalsLower(tag, "script") || equalsLower(tag, "style") || equalsLower(tag, "noscript");
}

// Elements that start a line of their own; a blank at their edges keeps the words of two of them apart, as a
// reader sees them, where textContent would run them together.
bool isBlock(QByteArrayView lowerTag)
{
    // The binary search needs byte order; a name added in the wrong place fails to compile at the
    // assertion below. Names are looked up as they stand, so the caller passes lower case.
    static constexpr std::string_view blocks[] = {
        "address", "article", "aside",    "blockquote", "body",   "br",     "caption", "dd",  "details", "div",
        "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",    "h1",  "h2",      "h3",
        "h4",      "h5",      "h6",       "header",     "hr",     "li",     "main",    "nav", "ol",      "option",
        "p",       "pre",     "section",  "summary",    "table",  "td",     "th",      "tr",  "ul"};
    static_assert(std::is_sorted(std::begin(blocks), std::end(blocks)));
    return std::binary_search(std::begin(blocks), std::end(blocks),
                              std::string_view(lowerTag.data(), std::size_t(lowerTag.size())));
}

// The longest start of bytes that fits in room and does not cut a UTF-8 sequence in two.
QByteArrayView fitting(QByteArrayView bytes, std::size_t room)
{
    if (std::size_t(bytes.size()) <= room)
        return bytes;
    // bytes[cut] is the first byte left out; while it is a continuation byte, the cut is inside a
    // sequence and moves back. For the bytes 61 C3 A9 and a room of 2, A9 moves the cut to 1, C3
    // stops it, and only 61 is kept.
    qsizetype cut = qsizetype(room);
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.first(cut);
}

} // namespace

std::optional<PageOutline::Selector> PageOutline::Selector::parse(QStringView text)
{
    Selector selector;
    const QStringView trimmed = text.trimmed();
    qsizetype i = 0;
    // Each turn reads one compound and the white space after it. "ul.a li" gives first the tag ul
    // with class a, then the tag li.
    while (i < trimmed.size()) {
        Compound compound;
        bool any = false;
        // The star leaves the compound empty, which matches any element, so "*.x" reads the same
        // as ".x".
        if (trimmed[i] == u'*') {
            any = true;
            ++i;
        } else if (isNameCharacter(trimmed[i])) {
            const qsizetype start = i;
            while (i < trimmed.size() && isNameCharacter(trimmed[i]))
                ++i;
            compound.tag = trimmed.sliced(start, i - start).toUtf8().toLower();
            any = true;
        }
        while (i < trimmed.size() && (trimmed[i] == u'#' || trimmed[i] == u'.')) {
            const QChar kind = trimmed[i++];
            const qsizetype start = i;
            while (i < trimmed.size() && isNameCharacter(trimmed[i]))
                ++i;
            // A mark with no name after it, as in "li." or "a##b", refuses the whole selector.
            if (i == start)
                return std::nullopt;
            // Ids and classes keep their case and are compared exactly, unlike tag names.
            const QByteArray name = trimmed.sliced(start, i - start).toUtf8();
            // Two different ids can never match the same element; keeping the last is as good as any.
            if (kind == u'#')
                compound.id = name;
            else
                compound.classes.append(name);
            any = true;
        }
        // Reached by a character that starts no compound, such as the ">" in "ul > li" once the
        // white space is skipped.
        if (!any)
            return std::nullopt;
        selector.m_compounds.push_back(std::move(compound));
        // The text was trimmed, so white space met after this point is followed by another
        // compound.
        if (i == trimmed.size())
            break;
        // Only the descendant combinator: a run of white space.
        if (!trimmed[i].isSpace())
            return std::nullopt;
        while (i < trimmed.size() && trimmed[i].isSpace())
            ++i;
    }
    if (selector.m_compounds.empty())
        return std::nullopt;
    return selector;
}

// The view points into the pool, so it must not be held across an append, which may move the
// bytes.
QByteArrayView PageOutline::view(const std::string& pool, Range range)
{
    return QByteArrayView(pool.data() + range.begin, qsizetype(range.size));
}

PageOutline::Bound PageOutline::bind(const Selector::Compound& compound) const
{
    if (compound.tag.isEmpty())
        return {&compound, -1};
    // The result holds a pointer to the compound, so the selector must outlive it. A name the
    // table lacks gets otherTag; on a page where no element has that key, the number alone turns
    // every element down.
    const auto found = m_tagNames.find(compound.tag.toStdString());
    return {&compound, found == m_tagNames.end() ? int(otherTag) : int(found->second)};
}

bool PageOutline::matches(const Bound& bound, const Element& element) const
{
    const Selector::Compound& compound = *bound.compound;
    if (bound.tagKey >= 0 && element.tagKey != bound.tagKey)
        return false;
    // Elements under otherTag can have different names, so equal keys prove nothing here and the
    // bytes decide.
    if (bound.tagKey == otherTag && view(m_strings, element.tag) != compound.tag)
        return false;
    if (!compound.id.isEmpty() && view(m_strings, element.id) != compound.id)
        return false;
    if (compound.classes.isEmpty())
        return true;
    const QByteArrayView classes = view(m_strings, element.classes);
    return std::all_of(compound.classes.begin(), compound.classes.end(), [classes](const QByteArray& wanted) {
        // Word by word: called for every element of the page, so no search that starts over at each hit.
        const qsizetype size = classes.size();
        for (qsizetype i = 0; i < size;) {
            while (i < size && isAsciiSpace(classes[i]))
                ++i;
            const qsizetype start = i;
            while (i < size && !isAsciiSpace(classes[i]))
                ++i;
            // Whole words count: "item" is not found in "item-list big". The empty word after
            // trailing white space matches nothing, since parse refuses empty names.
            if (i - start == wanted.size() && classes.sliced(start, i - start) == wanted)
                return true;
        }
        return false;
    });
}

std::vector<PageOutline::Bound> PageOutline::bind(const Selector& selector) const
{
    std::vector<Bound> compounds;
    for (const Selector::Compound& compound : selector.m_compounds)
        compounds.push_back(bind(compound));
    return compounds;
}

bool PageOutline::matches(const std::vector<Bound>& compounds, std::size_t element) const
{
    if (!matches(compounds.back(), m_elements[element]))
        return false;
    // With descendant combinators alone, taking the nearest ancestor that matches each step is never wrong:
    // any farther one leaves fewer ancestors for the steps still to come.
    std::int32_t at = m_elements[element].parent;
    // The climb starts at the parent and moves on after each step met, so one element never serves
    // two steps: "div div" needs two nested ones.
    for (auto step = compounds.rbegin() + 1; step != compounds.rend(); ++step) {
        while (at >= 0 && !matches(*step, m_elements[std::size_t(at)]))
            at = m_elements[std::size_t(at)].parent;
        if (at < 0)
            return false;
        at = m_elements[std::size_t(at)].parent;
    }
    return true;
}

template <typename Found> void PageOutline::forEachMatch(const Selector& selector, Found found) const
{
    const std::vector<Bound> compounds = bind(selector);
    const std::size_t steps = compounds.size() - 1; // the steps before the last compound
    // One compound needs no ancestors, so the stack is left out.
    if (steps == 0) {
        for (std::size_t i = 0; i < m_elements.size(); ++i)
            if (matches(compounds.back(), m_elements[i]) && !found(int(i)))
                return;
        return;
    }
    // How many of the first steps an element and its ancestors match, taken from the top, each by the
    // outermost element that can: a subsequence taken as early as it can be is never a worse start for the
    // steps still to come. The open ancestors of the element at hand are a stack, as in the parse: an
    // element's descendants follow it without a gap.
    struct Open
    {
        std::uint32_t end;
        std::size_t matched;
    };
    std::vector<Open> open;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        // end is one past the last descendant: an element 3 with end 7 holds 4 to 6 and leaves the
        // stack when i is 7.
        while (!open.empty() && open.back().end <= i)
            open.pop_back();
        const std::size_t above = open.empty() ? 0 : open.back().matched;
        // The test uses the count from the ancestors, before this element adds its own. For "ul li
        // a" there are 2 steps: the ul brings the count to 1, an li inside it to 2, and an a below
        // that is a match.
        if (above == steps && matches(compounds.back(), m_elements[i]) && !found(int(i)))
            return;
        // An element advances the count by one step at most, or a single div would meet two steps
        // of "div div div".
        const std::size_t matched = above < steps && matches(compounds[above], m_elements[i]) ? above + 1 : above;
        // An element without descendants is nobody's ancestor, so it is not pushed.
        if (m_elements[i].end > i + 1)
            open.push_back({m_elements[i].end, matched});
    }
}

std::vector<int> PageOutline::allMatches(const Selector& selector) const
{
    std::vector<int> found;
    forEachMatch(selector, [&found](int element) {
        found.push_back(element);
        return true;
    });
    return found;
}

int PageOutline::count(const Selector& selector) const
{
    int found = 0;
    forEachMatch(selector, [&found](int) {
        ++found;
        return true;
    });
    return found;
}

std::optional<int> PageOutline::match(const Selector& selector, int index) const
{
    std::optional<int> found;
    if (index < 0)
        return found;
    forEachMatch(selector, [&](int element) {
        // The index counts down: for index 2, two matches are passed over, and the third is kept
        // and ends the pass.
        if (index-- > 0)
            return true;
        found = element;
        return false;
    });
    return found;
}

std::vector<int> PageOutline::matchesWithin(const Selector& selector, int element) const
{
    std::vector<int> found;
    // In document order an element's descendants follow it without a gap.
    const Element& scope = m_elements.at(std::size_t(element));
    const std::vector<Bound> compounds = bind(selector);
    // Only the match itself must lie in this range; the climb through its ancestors goes on past
    // the scope to the top.
    for (std::size_t i = std::size_t(element) + 1; i < scope.end; ++i)
        if (matches(compounds, i))
            found.push_back(int(i));
    return found;
}

std::vector<PageOutline::ScopedMatches> PageOutline::matchesInScopes(const Selector& scope,
                                                                     const Selector& selector) const
{
    return matchesInScopes(allMatches(scope), selector);
}

std::vector<PageOutline::ScopedMatches> PageOutline::matchesInScopes(const std::vector<int>& scopeMatches,
                                                                     const Selector& selector) const
{
    std::vector<ScopedMatches> scopes;
    scopes.reserve(scopeMatches.size());
    // Each scope match gets its entry up front, so an item with nothing inside still appears, with
    // an empty list, and positions follow scopeMatches.
    for (const int element : scopeMatches)
        scopes.push_back({element, {}});
    // Both lists in document order, side by side: the scope matches around the match at hand are a stack,
    // the innermost on top.
    std::vector<std::size_t> around;
    std::size_t next = 0;
    forEachMatch(selector, [&](int element) {
        // Strictly before the match, so an element that matches both selectors is not listed
        // inside itself.
        while (next < scopes.size() && scopes[next].scope < element)
            around.push_back(next++);
        // An ended scope may lie below one still open. That does no harm, as only the top is read,
        // and it is popped once it is uncovered. With scopes 0 to 30, 1 to 3 and 5 to 20, a match
        // at 22 pops the last two and goes to the first.
        while (!around.empty() && m_elements[std::size_t(scopes[around.back()].scope)].end <= std::uint32_t(element))
            around.pop_back();
        if (!around.empty())
            scopes[around.back()].matches.push_back(element);
        return true;
    });
    return scopes;
}

QString PageOutline::tagName(int element) const
{
    return QString::fromUtf8(view(m_strings, m_elements.at(std::size_t(element)).tag));
}

QString PageOutline::text(int element) const
{
    // An element's text is a slice of the one shared string, so nested elements overlap there and
    // store nothing twice. Collapsing on reading also removes the blanks that separate put in.
    return QString::fromUtf8(view(m_text, m_elements.at(std::size_t(element)).text)).simplified();
}

QString PageOutline::attribute(int element, QStringView name) const
{
    return attributeByKey(element, attributeKey(name));
}

int PageOutline::attributeKey(QStringView name) const
{
    const auto found = m_attributeNames.find(name.toUtf8().toLower().toStdString());
    // The stored names are in lower case, so the asked name is lowered before the lookup.
    return found == m_attributeNames.end() ? -1 : found->second;
}

QString PageOutline::attributeByKey(int element, int key) const
{
    const Element& e = m_elements.at(std::size_t(element));
    // Stored name indexes are unsigned, so a key of -1 equals none of them and the result is
    // empty.
    for (std::uint32_t i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
        if (m_attributes[i].name == key)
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
        // White space at the end leaves an empty last word, which is not listed.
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
    // The minimum keeps the unsigned subtraction from wrapping. With a cap of 10 and 8 bytes held
    // the room is 2, and at the cap it is 0, which gives an empty range.
    const QByteArrayView kept = fitting(bytes, m_maximumBytes - std::min(m_maximumBytes, pool.size()));
    const Range range{std::uint32_t(pool.size()), std::uint32_t(kept.size())};
    pool.append(kept.data(), std::size_t(kept.size()));
    // Lowered in place, from the start of this range on, so values stored earlier keep their case.
    if (lower)
        std::transform(pool.begin() + range.begin, pool.end(), pool.begin() + range.begin,
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return range;
}

std::optional<std::uint16_t> PageOutline::Builder::nameIndex(QByteArrayView name)
{
    if (!isKeptAttribute(name))
        return std::nullopt;
    m_lowerName.assign(name.data(), std::size_t(name.size()));
    std::transform(m_lowerName.begin(), m_lowerName.end(), m_lowerName.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    auto& names = m_outline.m_attributeNames;
    if (const auto found = names.find(m_lowerName); found != names.end())
        return found->second;
    // Names already in the table were found above, so a full table turns down new names only.
    // Indexes run from 0 to 65534.
    if (names.size() == maximumAttributeNames)
        return std::nullopt;
    // The size is read before the insertion, so the first name gets index 0.
    return names.emplace(m_lowerName, std::uint16_t(names.size())).first->second;
}

void PageOutline::Builder::tagName(QByteArrayView tag, Element& element)
{
    m_lowerName.assign(tag.data(), std::size_t(tag.size()));
    std::transform(m_lowerName.begin(), m_lowerName.end(), m_lowerName.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    auto& names = m_outline.m_tagNames;
    if (const auto found = names.find(m_lowerName); found != names.end()) {
        element.tagKey = found->second;
        // Later elements of the same name share the first one's bytes, so 500 li elements store
        // "li" once.
        element.tag = m_outline.m_tagRanges[found->second];
        return;
    }
    element.tag = keep(tag, true);
    // A name cut short by the cap is no name to look up.
    if (names.size() == otherTag || element.tag.size != m_lowerName.size()) {
        element.tagKey = otherTag;
        return;
    }
    element.tagKey = std::uint16_t(names.size());
    names.emplace(m_lowerName, element.tagKey);
    // Pushed together with the table entry, so that a key is also the index of its range here.
    m_outline.m_tagRanges.push_back(element.tag);
}

void PageOutline::Builder::openElement(QByteArrayView tag, std::span<const Attribute> attributes, bool foreign)
{
    const bool rawText = !foreign && isRawText(tag);
    // A depth and not a flag, since a noscript may hold a style: text comes back only when the
    // outermost closes. It is counted before the cap test, so a script past the cap hides its text
    // too.
    m_rawTextDepth += rawText ? 1 : 0;
    if (m_outline.m_elements.size() >= std::size_t(m_maximumElements)) {
        m_outline.m_overElementCap = true;
        // Still pushed, so that its closing call takes off this entry and not that of a kept
        // ancestor. Its text goes on into the shared string and so counts for the kept ancestors.
        m_open.push_back({-1, rawText});
        return;
    }
    Element element;
    tagName(tag, element);
    element.block = isBlock(view(m_outline.m_strings, element.tag));
    // Done before text.begin is taken, so this blank falls outside the element's own text.
    if (element.block)
        separate();
    // Never the -1 of an element past the cap: the number of elements does not go down, so after
    // one is past it, so are all that follow.
    element.parent = m_open.empty() ? -1 : m_open.back().element;
    element.text.begin = std::uint32_t(m_outline.m_text.size());
    element.foreign = foreign;
    element.firstAttribute = std::uint32_t(m_outline.m_attributes.size());
    for (const Attribute& attribute : attributes) {
        const std::optional<std::uint16_t> name = nameIndex(attribute.name);
        // Only stored attributes are counted, so firstAttribute and attributeCount describe a run
        // without gaps.
        if (!name || element.attributeCount == maximumAttributes)
            continue;
        const Range value = keep(attribute.value, false);
        m_outline.m_attributes.push_back({*name, value});
        ++element.attributeCount;
        // The id and class ranges point at the value just stored, so matching reads them without a
        // search and without a second copy.
        if (equalsLower(attribute.name, "id"))
            element.id = value;
        else if (equalsLower(attribute.name, "class"))
            element.classes = value;
    }
    // The index is the size before the element is appended, so this comes before the push below.
    m_open.push_back({std::int32_t(m_outline.m_elements.size()), rawText});
    m_outline.m_elements.push_back(element);
}

void PageOutline::Builder::text(QByteArrayView utf8)
{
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
    // No blank at the very start and no second one in a row. For paragraphs "a" and "b" the string
    // becomes "a " when the first closes, nothing is added when the second opens, and it ends as
    // "a b ".
    if (!m_outline.m_text.empty() && m_outline.m_text.back() != ' ')
        text(" ");
}

void PageOutline::Builder::closeElement()
{
    // A close with nothing open is ignored.
    if (m_open.empty())
        return;
    const Open open = m_open.back();
    m_open.pop_back();
    m_rawTextDepth -= open.rawText ? 1 : 0;
    if (open.element < 0)
        return;
    Element& element = m_outline.m_elements[std::size_t(open.element)];
    // Everything appended since the element was opened is its descendant: element 3 closed when 7
    // are held gets end 7. Until then end is 0.
    element.end = std::uint32_t(m_outline.m_elements.size());
    // Before the size is taken, so this blank lies inside the element's range; reading trims it.
    if (element.block)
        separate();
    element.text.size = std::uint32_t(m_outline.m_text.size()) - element.text.begin;
    if (!m_haveTitle && !element.foreign && view(m_outline.m_strings, element.tag) == "title") {
        // Set even when the title's text is empty, so a later title does not take its place. The
        // text is read through the element's range, which must therefore be complete by now.
        m_haveTitle = true;
        m_outline.m_title = m_outline.text(open.element);
    }
}

PageOutline PageOutline::Builder::finish()
{
    // Elements left open would keep an end and a text size of 0, and so seem to hold nothing.
    while (!m_open.empty())
        closeElement();
    // The outline is moved out, so the builder is spent after this call.
    return std::move(m_outline);
}

} // namespace kestrova
