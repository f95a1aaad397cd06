/*
 * Parses one page at construction and answers questions about it once a navigation has put it in
 * place. Navigate picks a document and queues a zero-delay timer, whose callback makes that
 * document the current one and emits the signals. Until the first callback has done so, the
 * reading methods throw BrowserError, because each ends in a check of m_document. Queries for a
 * matched element go through matchAt, which turns a selector and an index into an element number
 * for the outline to read.
 */
#include "browser/SavedPageBrowser.h"

#include <QTimer>

#include <memory>

namespace kestrova {

SavedPageBrowser::SavedPageBrowser(const QByteArray& page, const QUrl& address, QObject* parent)
    : WebBrowser(parent), m_saved(std::make_shared<const ParsedPage>(parsePage(page, address))), m_address(address)
{}

// A refused address throws before any member changes, so the current document and a pending
// navigation are unaffected.
NavigationId SavedPageBrowser::Navigate(const QString& address)
{
    const QUrl url(address);
    const bool blank = address == QStringLiteral("about:blank");
    // Fragments are dropped on both sides, so the page's address with "#top" added still loads it.
    if (!blank && url.adjusted(QUrl::RemoveFragment) != m_address.adjusted(QUrl::RemoveFragment))
        throw BrowserError("only the saved page can be loaded, not " + address.toStdString());
    const NavigationId navigation = ++m_navigation;
    m_busy = true;
    PageDocument document = blank ? std::make_shared<const ParsedPage>() : m_saved;
    // The caller gets the id before any signal with it is sent; the captured document keeps its
    // own share of ownership.
    QTimer::singleShot(0, this, [this, navigation, document, url] {
        emit DownloadBegin(navigation);
        // Two calls in a row make ids 1 and 2: the callback for 1 stops here, leaving m_busy set
        // for 2. A slot on DownloadBegin that navigates again has the same effect.
        if (navigation != m_navigation)
            return;
        m_busy = false;
        m_document = document;
        m_documentAddress = url;
        m_documentNavigation = navigation;
        // The members are already set, so slots read the new document; a failure is reported
        // before completion, not instead of it.
        if (!document->parsed && url.scheme() != QStringLiteral("about"))
            emit NavigateError(url.toString(), {NavigateFailure::Kind::Unparsable, 0, QStringLiteral("no document")},
                               navigation);
        emit DownloadComplete(navigation);
    });
    return navigation;
}

// The reference points into m_document, so it may go stale when a later navigation replaces that
// document.
const Link& SavedPageBrowser::link(int index) const
{
    if (!m_document)
        throw BrowserError("no document is loaded");
    if (index < 0 || index >= m_document->links.size())
        throw BrowserError("no link " + std::to_string(index));
    return m_document->links.at(index);
}

int SavedPageBrowser::linkCount() const
{
    if (!m_document)
        throw BrowserError("no document is loaded");
    return int(m_document->links.size());
}

QString SavedPageBrowser::href(int index) const
{
    return link(index).href;
}

QString SavedPageBrowser::innerText(int index) const
{
    return link(index).innerText;
}

bool SavedPageBrowser::inHeading(int index) const
{
    return link(index).inHeading;
}

const PageOutline& SavedPageBrowser::outline() const
{
    if (!m_document)
        throw BrowserError("no document is loaded");
    return m_document->outline;
}

int SavedPageBrowser::matchAt(const QString& selector, int index) const
{
    const std::optional<PageOutline::Selector> parsed = PageOutline::Selector::parse(selector);
    if (!parsed)
        throw BrowserError("not a selector this browser reads: " + selector.toStdString());
    const std::optional<int> element = outline().match(*parsed, index);
    if (!element)
        throw BrowserError("no match " + std::to_string(index) + " for " + selector.toStdString());
    return *element;
}

QString SavedPageBrowser::documentTitle() const
{
    return outline().title();
}

int SavedPageBrowser::elementCount(const QString& selector) const
{
    const std::optional<PageOutline::Selector> parsed = PageOutline::Selector::parse(selector);
    if (!parsed)
        throw BrowserError("not a selector this browser reads: " + selector.toStdString());
    return outline().count(*parsed);
}

QString SavedPageBrowser::elementText(const QString& selector, int index) const
{
    return outline().text(matchAt(selector, index));
}

QString SavedPageBrowser::elementAttribute(const QString& selector, int index, const QString& name) const
{
    return outline().attribute(matchAt(selector, index), name);
}

QStringList SavedPageBrowser::elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                      const QString& name) const
{
    // The scope is resolved first and must exist; a selector that matches nothing inside it gives
    // an empty list.
    const int item = matchAt(scope, scopeIndex);
    const std::optional<PageOutline::Selector> parsed = PageOutline::Selector::parse(selector);
    if (!parsed)
        throw BrowserError("not a selector this browser reads: " + selector.toStdString());
    QStringList values;
    for (const int element : outline().matchesWithin(*parsed, item))
        values.append(outline().attribute(element, name));
    return values;
}

} // namespace kestrova
