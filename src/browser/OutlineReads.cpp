/*
 * Answers reads of a page's elements by selector and keeps what it found in mutable members, so
 * const calls can reuse it. A read gets the outline first, which throws when there is no document,
 * then drops what was kept of another document, and then looks at the kept state. Reads of one
 * element go through matchAt, which checks the index against the kept matches of the last
 * selector. scopedAttributes uses the same matches for its scope and keeps its finished answers in
 * a short queue of its own.
 */
#include "browser/OutlineReads.h"

#include <string>

namespace kestrova {

QString tooManyElementsDetail()
{
    return QStringLiteral("over %1 elements").arg(PageOutline::defaultMaximumElements);
}

PageOutline::Selector parseSelector(const QString& selector)
{
    std::optional<PageOutline::Selector> parsed = PageOutline::Selector::parse(selector);
    if (!parsed)
        throw BrowserError("not a selector this browser reads: " + selector.toStdString());
    return std::move(*parsed);
}

const PageOutline& OutlineReads::outline(const PageDocument& document) const
{
    if (!document)
        throw BrowserError("no document is loaded");
    return document->outline;
}

void OutlineReads::keepTo(const PageDocument& document) const
{
    if (m_keptDocument == document)
        return;
    m_keptDocument = document;
    // The selector text is left standing, so this flag alone stops the same selector on a new
    // document from getting the old matches.
    m_haveMatches = false;
    m_matches = {};
    m_keptItems.clear();
}

// The reference is to the one kept vector: a later call with another selector or document changes
// what it shows, so it must be used before the next read.
const std::vector<int>& OutlineReads::matchesOf(const PageDocument& document, const QString& selector) const
{
    const PageOutline& page = outline(document);
    keepTo(document);
    if (!m_haveMatches || m_matchedSelector != selector) {
        // A selector that does not parse throws before any member is changed, so the matches of
        // the previous selector stay good.
        m_matches = page.allMatches(parseSelector(selector));
        m_matchedSelector = selector;
        m_haveMatches = true;
    }
    return m_matches;
}

int OutlineReads::matchAt(const PageDocument& document, const QString& selector, int index) const
{
    const std::vector<int>& matches = matchesOf(document, selector);
    if (index < 0 || std::size_t(index) >= matches.size())
        throw BrowserError("no match " + std::to_string(index) + " for " + selector.toStdString());
    return matches[std::size_t(index)];
}

QString OutlineReads::documentTitle(const PageDocument& document) const
{
    return outline(document).title();
}

int OutlineReads::elementCount(const PageDocument& document, const QString& selector) const
{
    return int(matchesOf(document, selector).size());
}

QString OutlineReads::elementText(const PageDocument& document, const QString& selector, int index) const
{
    return outline(document).text(matchAt(document, selector, index));
}

QString OutlineReads::elementAttribute(const PageDocument& document, const QString& selector, int index,
                                       const QString& name) const
{
    return outline(document).attribute(matchAt(document, selector, index), name);
}

QStringList OutlineReads::elementAttributesWithin(const PageDocument& document, const QString& scope, int scopeIndex,
                                                  const QString& selector, const QString& name) const
{
    // Only the scope's matches are kept. The inner selector is run anew over the item's
    // descendants, so a caller going through scopeIndex 0, 1, 2 does not push the scope's matches
    // out.
    const int item = matchAt(document, scope, scopeIndex);
    const PageOutline::Selector within = parseSelector(selector);
    const PageOutline& page = outline(document);
    QStringList values;
    // One value for each match, empty where the attribute is missing, so lists read for two names
    // line up by position.
    for (const int element : page.matchesWithin(within, item))
        values.append(page.attribute(element, name));
    return values;
}

WebBrowser::ScopedAttributes OutlineReads::scopedAttributes(const PageDocument& document, const QString& scope,
                                                            const QString& selector, const QStringList& names) const
{
    const PageOutline& page = outline(document);
    // Kept items do not say which document they are of, so those of another one must go before the
    // search below.
    keepTo(document);
    for (const KeptItems& kept : std::as_const(m_keptItems))
        if (kept.scope == scope && kept.selector == selector && kept.names == names)
            return kept.items;
    // The items' matches are kept: a reader asks for several kinds of element of the same items in turn.
    const std::vector<PageOutline::ScopedMatches> scopes =
        page.matchesInScopes(matchesOf(document, scope), parseSelector(selector));
    std::vector<int> keys;
    for (const QString& name : names)
        keys.push_back(page.attributeKey(name));
    // Indexed by item, then element, then name: items[2][0][1] is the second name's value on the
    // first match in the third item.
    WebBrowser::ScopedAttributes items;
    items.reserve(qsizetype(scopes.size()));
    for (const PageOutline::ScopedMatches& item : scopes) {
        QList<QStringList> elements;
        elements.reserve(qsizetype(item.matches.size()));
        for (const int element : item.matches) {
            QStringList values;
            values.reserve(names.size());
            for (const int key : keys)
                values.append(page.attributeByKey(element, key));
            elements.append(std::move(values));
        }
        items.append(std::move(elements));
    }
    // A handful of reads a page: those of its engine's markup.
    constexpr qsizetype keptReads = 16;
    // The oldest entry makes room. A hit does not move its entry, so the order is that of the
    // first read.
    if (m_keptItems.size() == keptReads)
        m_keptItems.removeFirst();
    m_keptItems.append({scope, selector, names, items});
    return items;
}

} // namespace kestrova
