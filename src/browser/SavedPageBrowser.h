#pragma once

#include "browser/HtmlLinks.h"
#include "browser/OutlineReads.h"
#include "browser/WebBrowser.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace kestrova {

// A browser that holds one saved page and loads nothing from the network: navigating to the page's address
// gives the page, parsed as if it had been served from there; about:blank gives an empty page; any other
// address cannot be loaded. Its reports come from the event loop, in the order NetworkBrowser sends them,
// and a page a served one would fail as (unparsable, over the element cap) fails the same way.
class SavedPageBrowser : public WebBrowser
{
    Q_OBJECT
public:
    SavedPageBrowser(const QByteArray& page, const QUrl& address, QObject* parent = nullptr);
    // A page that could not be taken as it is (a file over the size cap): loading its address fails so.
    SavedPageBrowser(const NavigateFailure& failure, const QUrl& address, QObject* parent = nullptr);

    NavigationId Navigate(const QString& address) override;
    NavigationId documentNavigation() const override { return m_documentNavigation; }
    bool Busy() const override { return m_busy; }
    QString LocationURL() const override { return m_documentAddress.toString(QUrl::FullyEncoded); }

    int linkCount() const override;
    QString href(int index) const override;
    QString innerText(int index) const override;
    bool inHeading(int index) const override;
    QString documentTitle() const override;
    int elementCount(const QString& selector) const override;
    QString elementText(const QString& selector, int index) const override;
    QString elementAttribute(const QString& selector, int index, const QString& name) const override;
    QStringList elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                        const QString& name) const override;
    ScopedAttributes scopedAttributes(const QString& scope, const QString& selector,
                                      const QStringList& names) const override;

private:
    const Link& link(int index) const;

    PageDocument m_saved;
    std::optional<NavigateFailure> m_failure; // why loading the saved page fails
    QUrl m_address;
    PageDocument m_document;
    QUrl m_documentAddress;
    OutlineReads m_outlineReads;
    NavigationId m_navigation = 0;
    NavigationId m_documentNavigation = 0;
    bool m_busy = false;
};

} // namespace kestrova
