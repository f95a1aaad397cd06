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
#include <vector>

namespace kestrova {

// What a parsed document holds beyond its links, kept small and never changed once built: every element
// with its tag name, parent, the attributes that say what it is or where it leads, and its text content,
// plus the document's title. Built by a walk of the parse tree through PageOutline::Builder; read with
// the tiny selector language of the browser interface.
class PageOutline
{
public:
    // The attributes kept; the rest (style, most data-*, event handlers) is bulk that tells nothing about
    // what kind of page this is. data-mdurl and data-url hold a result's true address behind an engine's
    // redirect link.
    static constexpr std::string_view keptAttributes[] = {"id",         "class",  "name",       "type",
                                                          "role",       "action", "method",     "href",
                                                          "aria-label", "title",  "data-mdurl", "data-url"};

    // Far past what a real page holds (a result page has about 500, the 1 MiB benchmark page 13,563, so a
    // page of that density at the 8 MiB size cap 110,000); elements after it are left out, and their text
    // still counts for the elements they stand in.
    static constexpr int defaultMaximumElements = 200'000;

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

    // The elements matching selector, in document order.
    int count(const Selector& selector) const;
    // The index-th match, or none past the last one.
    std::optional<int> match(const Selector& selector, int index) const;
    // The matches that stand inside element (its descendants), in document order.
    std::vector<int> matchesWithin(const Selector& selector, int element) const;

    QString tagName(int element) const;
    // -1 for an element at the top.
    int parent(int element) const { return m_elements.at(std::size_t(element)).parent; }
    // The text content, script, style and noscript left out, a blank at the edges of block elements (p, div,
    // li, ...), white space collapsed and trimmed.
    QString text(int element) const;
    // One of keptAttributes; empty when the element does not have it.
    QString attribute(int element, QStringView name) const;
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
        std::uint32_t firstAttribute = 0;
        std::uint16_t attributeCount = 0;
        bool foreign = false;
        bool block = false;
    };
    struct StoredAttribute
    {
        std::uint8_t name; // index into keptAttributes
        Range value;
    };

    bool matches(const Selector::Compound& compound, const Element& element) const;
    bool matches(const Selector& selector, std::size_t element) const;
    static QByteArrayView view(const std::string& pool, Range range);

    std::vector<Element> m_elements;
    std::vector<StoredAttribute> m_attributes;
    std::string m_strings; // tag names and attribute values
    std::string m_text;    // the document's text, in document order
    QString m_title;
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
    void separate();

    PageOutline m_outline;
    std::size_t m_maximumBytes;
    int m_maximumElements;
    std::vector<Open> m_open; // innermost last
    int m_rawTextDepth = 0;   // open script, style and noscript elements, whose text is code or markup
    bool m_haveTitle = false;
    bool m_textFull = false;
};

} // namespace kestrova
