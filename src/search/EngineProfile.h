#pragma once

#include "search/engines/PageKind.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kestrova {

class WebBrowser;
struct NavigateFailure;

// Everything the run needs to know of one search engine: where a search goes, which links lead to its next
// result pages (or how to build their addresses), how a result's true address is read, and what kind of page
// it answered with. Reads of the browser let its BrowserError through.
class EngineProfile
{
public:
    // The most result pages a run loads from an engine, the first included, unless its definition says less.
    static constexpr int defaultPageLimit = 10;

    virtual ~EngineProfile() = default;

    // The name kestrova-find takes, as the definition gives it.
    virtual QString name() const = 0;
    // The name the window and the status bar say.
    virtual QString displayName() const = 0;

    // The host searches go to; a test or the command line may point it elsewhere.
    QString host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    // The first result page for a query, its UTF-8 bytes escaped as EncodeQuery does.
    virtual QString searchAddress(const QString& query) const = 0;
    // The page a visitor comes by before searching (the engine's home page), loaded once a session before
    // the first search on the engine, for the cookies it sets; empty for none.
    virtual QString firstVisitAddress() const { return {}; }

    // Whether a link of the first result page (its address as the walk sees it) is one of the engine's
    // own links to a later result page.
    virtual bool isPagerLink(const QString& address, const QUrl& page) const = 0;
    // The address of result page `number` (2, 3, ...) of the search whose first page is firstPage, for an
    // engine whose pages may carry no pager links; empty for one that always has them.
    virtual QString builtPageAddress(const QUrl& firstPage, int number) const;
    // Which result page an address asks for: 1 for the first.
    virtual int pageNumberOf(const QUrl& address) const = 0;
    // The most result pages a run loads from this engine, the first included.
    virtual int pageLimit() const { return defaultPageLimit; }

    // The true addresses behind the engine's redirect links on the current document: each redirect as the
    // browser serializes a link's href, to the address it leads to, serialized the same way.
    virtual QHash<QString, QString> trueAddresses(const WebBrowser& browser) const;
    // The links inside the result items of the current document that could ask for a result page, their
    // href as the browser serializes it: never pager links, whatever they point at.
    virtual QSet<QString> resultItemLinks(const WebBrowser& browser) const;
    // The address the walk sees for a link of the current document (href as the browser gives it): its
    // true address; empty for an engine redirect whose target the page does not tell.
    virtual QString linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const;

    virtual PageKind classify(const WebBrowser& browser) const = 0;
    // The true addresses of the results listed, in order: what tells one result page from another.
    virtual QStringList resultAddresses(const WebBrowser& browser) const = 0;
    // Whether the page loaded for `asked` is the first page again: every result it lists already on the
    // first page (firstPageAddresses). A page that lists nothing is not, as classify has its own word for it.
    virtual bool servesPageOneAgain(const WebBrowser& browser, const QUrl& asked,
                                    const QSet<QString>& firstPageAddresses) const;
    // Whether a load that failed is the engine's check, as a refused redirect to its check page is.
    virtual bool isCheck(const NavigateFailure& failure) const;

protected:
    explicit EngineProfile(QString host) : m_host(std::move(host)) {}

private:
    QString m_host;
};

} // namespace kestrova
