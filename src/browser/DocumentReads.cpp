#include "browser/DocumentReads.h"

#include "browser/WebBrowser.h"

#include <string>

namespace kestrova::DocumentReads {

namespace {

const ParsedPage& page(const PageDocument& document)
{
    if (!document)
        throw BrowserError("no document is loaded");
    return *document;
}

PageOutline::Selector parsed(const QString& selector)
{
    const std::optional<PageOutline::Selector> result = PageOutline::Selector::parse(selector);
    if (!result)
        throw BrowserError("not a selector this browser reads: " + selector.toStdString());
    return *result;
}

int matchAt(const PageDocument& document, const QString& selector, int index)
{
    const std::optional<int> element = page(document).outline.match(parsed(selector), index);
    if (!element)
        throw BrowserError("no match " + std::to_string(index) + " for " + selector.toStdString());
    return *element;
}

} // namespace

int linkCount(const PageDocument& document)
{
    return int(page(document).links.size());
}

const Link& link(const PageDocument& document, int index)
{
    const LinkList& links = page(document).links;
    if (index < 0 || index >= links.size())
        throw BrowserError("link index " + std::to_string(index) + " is outside the document's " +
                           std::to_string(links.size()) + " links");
    return links.at(index);
}

QString title(const PageDocument& document)
{
    return page(document).outline.title();
}

int elementCount(const PageDocument& document, const QString& selector)
{
    return page(document).outline.count(parsed(selector));
}

QString elementText(const PageDocument& document, const QString& selector, int index)
{
    return page(document).outline.text(matchAt(document, selector, index));
}

QString elementAttribute(const PageDocument& document, const QString& selector, int index, const QString& name)
{
    return page(document).outline.attribute(matchAt(document, selector, index), name);
}

QStringList elementAttributesWithin(const PageDocument& document, const QString& scope, int scopeIndex,
                                    const QString& selector, const QString& name)
{
    const int item = matchAt(document, scope, scopeIndex);
    const PageOutline& outline = page(document).outline;
    QStringList values;
    for (const int element : outline.matchesWithin(parsed(selector), item))
        values.append(outline.attribute(element, name));
    return values;
}

} // namespace kestrova::DocumentReads
