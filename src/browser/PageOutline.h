#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrova {

// What a parsed document holds beyond its links, kept small and never changed once built: every element
// with its tag name, parent, the attributes that say what it is or where it leads, and its text content,
// plus the document's title. Built by a walk of the parse tree through PageOutline::Builder; read with
// the tiny selector language of the browser interface.
class PageOutline
{
public:
    // The attributes kept besides every data-* one; the rest (style, event handlers, src) is bulk that tells
    // nothing about what kind of page this is or where its items lead. data-* attributes are where pages keep
    // what their scripts use, a result's true address behind an engine's redirect among them: which of them
    // matters is the caller's business, so the outline keeps them all.
    static constexpr std::string_view keptAttributes[] = {"id",     "class",  "name", "type",       "role",
                                                          "action", "method", "href", "aria-label", "title"};
    static constexpr std::string_view keptAttributePrefix = "data-";

    // Far past what a real page holds (a result page has about 500, the 1 MiB benchmark page 13,563, so a
    // page of that density at the 8 MiB size cap 110,000, and 50,000 results of the busiest engine's markup
    // 460,000); only markup of little but bare tags gets past it. A page that does is a page too large: the
    // outline says so (overElementCap) instead of reading as a page whose tail is not there.
    static constexpr int defaultMaximumElements = 1'000'000;

    // Compound selectors joined by descendant combinators: "li.b_algo", "#b_results li", "div.x.y".
    class Selector
    {
    public:
        // Empty for anything outside the language (other combinators, attribute selectors, bad names).
        static std::optional<Selector> parse(QStringView text);

    private:
        friend class PageOutline;
        struct Compound
        {
            QByteArray tag; // lower case; empty for any element
            QByteArray id;
            QList<QByteArray> classes;
        };
        std::vector<Compound> m_compounds; // outermost first
    };

    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };

    class Builder;

    PageOutline() = default;

    // The first title element's text, white space collapsed; empty when there is none.
    QString title() const { return m_title; }
    int elementCount() const { return int(m_elements.size()); }

    // Whether elements were left out for the element cap: the outline then holds only the page's start.
    bool overElementCap() const { return m_overElementCap; }

    // The elements matching selector, in document order. This, count and match take one pass over the
    // elements, however many steps the selector has.
    std::vector<int> allMatches(const Selector& selector) const;
    int count(const Selector& selector) const;
    // The index-th match, or none past the last one.
    std::optional<int> match(const Selector& selector, int index) const;
    // The matches that stand inside element (its descendants), in document order; the selector's first steps
    // may match outside it, as in an element's querySelectorAll.
    std::vector<int> matchesWithin(const Selector& selector, int element) const;

    // Every match of scope, in document order, with the matches of selector inside it: what each item of a
    // list holds, read in one pass. A match inside two nested matches of scope belongs to the inner one only,
    // so each match is given out once and the answer is never larger than the page.
    struct ScopedMatches
    {
        int scope;
        std::vector<int> matches;
    };
    std::vector<ScopedMatches> matchesInScopes(const Selector& scope, const Selector& selector) const;
    // The same for scope matches already found (allMatches of the scope, in document order).
    std::vector<ScopedMatches> matchesInScopes(const std::vector<int>& scopeMatches, const Selector& selector) const;

    QString tagName(int element) const;
    // -1 for an element at the top.
    int parent(int element) const { return m_elements.at(std::size_t(element)).parent; }
    // The text content, script, style and noscript left out, a blank at the edges of block elements (p, div,
    // li, ...), white space collapsed and trimmed.
    QString text(int element) const;
    // One of keptAttributes or a data-* attribute; empty when the element does not have it.
    QString attribute(int element, QStringView name) const;
    // The same for many elements: a name's key, once, then the attribute by its key (-1: no element has it).
    int attributeKey(QStringView name) const;
    QString attributeByKey(int element, int key) const;
    QStringList classes(int element) const;

private:
    struct Range
    {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    struct Element
    {
        Range tag;
        Range id;
        Range classes;
        Range text;
        std::int32_t parent = -1;
        std::uint32_t end = 0; // one past its last descendant
        std::uint32_t firstAttribute = 0;
        std::uint16_t attributeCount = 0;
        std::uint16_t tagKey = 0; // its tag name's index in m_tagNames, or otherTag
        bool foreign = false;
        bool block = false;
    };
    static constexpr std::uint16_t maximumAttributes = 0xFFFF; // of one element
    // Different attribute names kept; a page past it (only a hostile one) keeps the first ones alone.
    static constexpr std::size_t maximumAttributeNames = 0xFFFF;
    struct StoredAttribute
    {
        std::uint16_t name; // its index in m_attributeNames
        Range value;
    };

    // A compound with its tag name looked up in this page's tag names, so that most elements are turned
    // down by comparing two numbers.
    struct Bound
    {
        const Selector::Compound* compound;
        int tagKey; // -1 for any element, otherTag for a name no element has in m_tagNames
    };
    Bound bind(const Selector::Compound& compound) const;
    bool matches(const Bound& bound, const Element& element) const;
    std::vector<Bound> bind(const Selector& selector) const;
    // Whether an element matches the whole selector, its ancestors looked at from the nearest up.
    bool matches(const std::vector<Bound>& compounds, std::size_t element) const;
    // Calls found(element) for every match in document order until it returns false.
    template <typename Found> void forEachMatch(const Selector& selector, Found found) const;
    static QByteArrayView view(const std::string& pool, Range range);

    std::vector<Element> m_elements;
    std::vector<StoredAttribute> m_attributes;
    std::string m_strings;                                           // tag names and attribute values
    std::string m_text;                                              // the document's text, in document order
    std::unordered_map<std::string, std::uint16_t> m_attributeNames; // lower case, each with its index
    // Different tag names given a key; elements of a page with more (only a hostile one) have otherTag and
    // are matched by their name.
    static constexpr std::uint16_t otherTag = 0xFFFF;
    std::unordered_map<std::string, std::uint16_t> m_tagNames; // lower case, each with its key
    std::vector<Range> m_tagRanges;                            // each key's name in m_strings
    QString m_title;
    bool m_overElementCap = false;
};

// Takes the tree in document order: every element opened, its text and children, then closed.
class PageOutline::Builder
{
public:
    // maximumBytes caps the text kept, and on its own the tag names and attribute values kept: the page's
    // size is the natural figure, which only a hostile page comes near.
    explicit Builder(std::size_t maximumBytes, int maximumElements = defaultMaximumElements);

    // foreign: an SVG or MathML element, which never counts as the document's title.
    void openElement(QByteArrayView tag, std::span<const Attribute> attributes, bool foreign = false);
    void text(QByteArrayView utf8);
    void closeElement();
    // Closes whatever is still open.
    PageOutline finish();

private:
    struct Open
    {
        std::int32_t element; // -1 past the element cap
        bool rawText;
    };
    Range keep(QByteArrayView bytes, bool lower);
    // Gives the element its tag name and key.
    void tagName(QByteArrayView tag, Element& element);
    // The index of a kept attribute's name, or none for a name not kept.
    std::optional<std::uint16_t> nameIndex(QByteArrayView name);
    void separate();

    PageOutline m_outline;
    std::size_t m_maximumBytes;
    int m_maximumElements;
    std::vector<Open> m_open; // innermost last
    std::string m_lowerName;  // reused for every attribute
    int m_rawTextDepth = 0;   // open script, style and noscript elements, whose text is code or markup
    bool m_haveTitle = false;
    bool m_textFull = false;
};

} // namespace kestrova
