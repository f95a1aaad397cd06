/*
 * Tells a run how to address, page through and read the result pages of one search engine. The
 * methods keep no state: each answer comes from the arguments, the host and the page the browser
 * holds. The selectors and keys in markup feed shared helpers, and trueAddresses() builds the kind
 * of map that linkTarget() takes as its targets.
 */
#include "search/So360Engine.h"

#include "browser/WebBrowser.h"
#include "search/EncodeQuery.h"
#include "search/PageNumberQuery.h"
#include "search/ResultItems.h"

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// The engine's pages as metasearch code of 2019-2026 reads them; selectors in the browser's small language.
namespace markup {

// Used for classifying pages as well as for reading addresses, so an item selector that no longer
// matches also turns a result page into another kind.
const ResultItemMarkup items{
    .items = {u"li.res-list"_s},
    .titleLinks = {u"h3.res-title a"_s},
    .linkAttributes = {u"data-mdurl"_s, u"data-url"_s}, // 2026, then older pages
    .holder = {},
    .holderAttributes = {},
    .domain = u"so.com"_s,
    .redirectPath = u"/link"_s,
};
// Results pages: /s?q=...&pn=N (pager links add psid and src=srp_paging).
constexpr QStringView searchPath = u"/s";
constexpr QStringView pageKey = u"pn";
// "抱歉，未找到和...相关的网页"
constexpr QStringView noResults = u"#no-result";
constexpr QStringView checkTexts[] = {u"验证码", u"人机验证", u"异常访问", u"访问异常"};

} // namespace markup

} // namespace

QString So360Engine::searchAddress(const QString& query) const
{
    return u"https://"_s + host() + markup::searchPath.toString() + u"?q="_s + EncodeQuery(query);
}

// The empty host is refused first, because a relative link would otherwise equal a page address
// that has no host either. With the same host and path, pn=2 passes while pn=1 does not, so links
// back to the first page are left out.
bool So360Engine::isPagerLink(const QString& address, const QUrl& page) const
{
    const QUrl link(address);
    return !link.host().isEmpty() && link.host() == page.host() && link.path() == markup::searchPath &&
           queryNumber(link, markup::pageKey.toString()) > 1;
}

QString So360Engine::builtPageAddress(const QUrl& firstPage, int number) const
{
    return withQueryNumber(firstPage, markup::pageKey.toString(), number);
}

// Numbers below 1 are raised to 1: pn=3 gives 3, pn=0 gives 1.
int So360Engine::pageNumberOf(const QUrl& address) const
{
    return std::max(1, queryNumber(address, markup::pageKey.toString()));
}

QHash<QString, QString> So360Engine::trueAddresses(const WebBrowser& browser) const
{
    return redirectTargets(readResultItems(browser, markup::items, QUrl(browser.LocationURL())));
}

QString So360Engine::linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const
{
    return linkTargetOf(href, page, targets, markup::items);
}

// The order matters. Result items win over everything, so a page whose snippets mention one of the
// check texts still counts as results, and the no-result marker is tested before the body text
// because such a page may repeat the query.
PageKind So360Engine::classify(const WebBrowser& browser) const
{
    if (resultItemCount(browser, markup::items) > 0)
        return PageKind::Results;
    if (browser.elementCount(markup::noResults.toString()) > 0)
        return PageKind::NoResults;
    if (bodyHoldsAny(browser, markup::checkTexts))
        return PageKind::Challenge;
    // An empty body too: what it answers some clients instead of results.
    return PageKind::EmptySkeleton;
}

QStringList So360Engine::resultAddresses(const WebBrowser& browser) const
{
    const QUrl page(browser.LocationURL());
    return itemAddresses(readResultItems(browser, markup::items, page), page, markup::items);
}

} // namespace kestrova
