/*
 * Serves one saved page as though it were being browsed. The constructor parses the bytes once and
 * settles whether loading will fail; Navigate then queues a zero-delay timer that publishes the
 * page, an empty page or the failure. Until that timer runs, the previous document stays readable
 * and the browser reports itself busy. The navigation number ties queued work to the call that
 * made it, so a newer call stops an older one before it touches the document.
 */
#include "browser/SavedPageBrowser.h"

#include <QTimer>

#include <memory>

namespace kestrova {

namespace {

// Blank and failed loads share this page. It is a real document, not null, so link reads after
// such a load do not throw "no document is loaded".
const PageDocument& emptyDocument()
{
    static const PageDocument empty = std::make_shared<const ParsedPage>();
    return empty;
}

} // namespace

SavedPageBrowser::SavedPageBrowser(const QByteArray& page, const QUrl& address, QObject* parent)
    : WebBrowser(parent), m_saved(std::make_shared<const ParsedPage>(parsePage(page, address))), m_address(address)
{
    if (!m_saved->parsed)
        m_failure = NavigateFailure{NavigateFailure::Kind::Unparsable, 0, QStringLiteral("no document")};
    else if (m_saved->outline.overElementCap())
        m_failure = NavigateFailure{NavigateFailure::Kind::TooLarge, 0, tooManyElementsDetail()};
    if (m_failure)
        m_saved = emptyDocument();
}

SavedPageBrowser::SavedPageBrowser(const NavigateFailure& failure, const QUrl& address, QObject* parent)
    : WebBrowser(parent), m_saved(emptyDocument()), m_failure(failure), m_address(address)
{}

NavigationId SavedPageBrowser::Navigate(const QString& address)
{
    const QUrl url(address);
    const bool blank = address == QStringLiteral("about:blank");
    // Fragments are ignored here, so the saved address with "#part" added loads too, and
    // LocationURL then shows that fragment. Throwing before the counter and busy flag change
    // leaves a pending navigation undisturbed.
    if (!blank && url.adjusted(QUrl::RemoveFragment) != m_address.adjusted(QUrl::RemoveFragment))
        throw BrowserError("only the saved page can be loaded, not " + address.toStdString());
    const NavigationId navigation = ++m_navigation;
    m_busy = true;
    PageDocument document = blank ? emptyDocument() : m_saved;
    const std::optional<NavigateFailure> failure = blank ? std::nullopt : m_failure;
    QTimer::singleShot(0, this, [this, navigation, document, url, failure] {
        emit DownloadBegin(navigation);
        // After two calls in a row, the first timer announces 1 and stops here, and the second
        // announces 2 and completes. The check follows the emit because a DownloadBegin handler
        // may itself navigate.
        if (navigation != m_navigation)
            return;
        m_busy = false;
        m_document = document;
        m_documentAddress = url;
        m_documentNavigation = navigation;
        // The new document is already in place, so handlers can read it. A failed load sends both
        // signals.
        if (failure)
            emit NavigateError(url.toString(), *failure, navigation);
        emit DownloadComplete(navigation);
    });
    return navigation;
}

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

QString SavedPageBrowser::documentTitle() const
{
    // m_document goes on unchecked, and is null until a first navigation has finished.
    return m_outlineReads.documentTitle(m_document);
}

int SavedPageBrowser::elementCount(const QString& selector) const
{
    return m_outlineReads.elementCount(m_document, selector);
}

QString SavedPageBrowser::elementText(const QString& selector, int index) const
{
    return m_outlineReads.elementText(m_document, selector, index);
}

QString SavedPageBrowser::elementAttribute(const QString& selector, int index, const QString& name) const
{
    return m_outlineReads.elementAttribute(m_document, selector, index, name);
}

QStringList SavedPageBrowser::elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                      const QString& name) const
{
    return m_outlineReads.elementAttributesWithin(m_document, scope, scopeIndex, selector, name);
}

WebBrowser::ScopedAttributes SavedPageBrowser::scopedAttributes(const QString& scope, const QString& selector,
                                                                const QStringList& names) const
{
    return m_outlineReads.scopedAttributes(m_document, scope, selector, names);
}

} // namespace kestrova
