#include "search/BingEngine.h"

#include "search/EncodeQuery.h"
#include "search/EngineRedirect.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace kestrova {

QString BingEngine::searchAddress(const QString& query) const
{
    return SearchAddress(host(), query);
}

bool BingEngine::isPagerLink(const QString& address, const QUrl& page) const
{
    // The engine's own pager links are relative, so they resolve to the host of the page being walked; a
    // link elsewhere that merely holds "&first=" is some other site's page.
    if (!address.contains(u"&first="))
        return false;
    const QString linkHost = QUrl(address).host();
    return !linkHost.isEmpty() && linkHost == page.host();
}

int BingEngine::pageNumberOf(const QUrl& address) const
{
    const int first = QUrlQuery(address).queryItemValue(u"first"_s).toInt();
    return first > 1 ? (first - 1) / 10 + 1 : 1;
}

QString BingEngine::linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>&) const
{
    // Click-tracking addresses hide the target from the walk's checks (and would send a double click
    // through the tracker): the walk sees the target instead.
    return UnwrapEngineRedirect(href, page);
}

PageKind BingEngine::classify(const WebBrowser& browser) const
{
    return classifyResultPage(browser);
}

QStringList BingEngine::resultAddresses(const WebBrowser& browser) const
{
    return kestrova::resultAddresses(browser);
}

bool BingEngine::servesPageOneAgain(const WebBrowser& browser, const QUrl& asked,
                                    const QSet<QString>& firstPageAddresses) const
{
    const int firstAsked = QUrlQuery(asked).queryItemValue(u"first"_s).toInt();
    return kestrova::servesPageOneAgain(browser, firstAsked, firstPageAddresses);
}

} // namespace kestrova
