#include "search/SogouEngine.h"

#include "browser/WebBrowser.h"
#include "search/EncodeQuery.h"
#include "search/PageNumberQuery.h"
#include "search/ResultItems.h"

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// The engine's pages as metasearch code of 2019-2026 reads them; selectors in the browser's small language.
namespace markup {

// Related-search boxes (div.hintBox) hold no title link of these and are no results.
const ResultItemMarkup items{
    .items = {u"div.vrwrap"_s, u"div.rb"_s},
    .titleLinks = {u"h3.vr-title a"_s, u"h3.pt a"_s, u"h3.vrTitle a"_s},
    .linkAttributes = {},
    .holder = u"div.r-sech"_s,
    .holderAttributes = {u"data-url"_s},
    .domain = u"sogou.com"_s,
    .redirectPath = u"/link"_s,
};
// Results pages: /web?query=...&page=N, 1-based.
constexpr QStringView searchPath = u"/web";
constexpr QStringView pageKey = u"page";
// "抱歉，没有找到与...相关的网页"
constexpr QStringView noResults = u"#noresult_part1_container";
// Where it sends a client it wants to check; that page's title and words.
constexpr QStringView checkPath = u"/antispider";
constexpr QStringView checkTexts[] = {u"搜狗搜索验证", u"请输入验证码", u"验证码"};

bool isCheckPath(const QString& path)
{
    return path.startsWith(checkPath, Qt::CaseInsensitive) &&
           (path.size() == checkPath.size() || path.at(checkPath.size()) == u'/');
}

} // namespace markup

} // namespace

QString SogouEngine::searchAddress(const QString& query) const
{
    return u"https://"_s + host() + markup::searchPath.toString() + u"?query="_s + EncodeQuery(query);
}

bool SogouEngine::isPagerLink(const QString& address, const QUrl& page) const
{
    const QUrl link(address);
    return !link.host().isEmpty() && link.host() == page.host() && link.path() == markup::searchPath &&
           queryNumber(link, markup::pageKey.toString()) > 1;
}

QString SogouEngine::builtPageAddress(const QUrl& firstPage, int number) const
{
    return withQueryNumber(firstPage, markup::pageKey.toString(), number);
}

int SogouEngine::pageNumberOf(const QUrl& address) const
{
    return std::max(1, queryNumber(address, markup::pageKey.toString()));
}

QHash<QString, QString> SogouEngine::trueAddresses(const WebBrowser& browser) const
{
    return redirectTargets(readResultItems(browser, markup::items, QUrl(browser.LocationURL())));
}

QString SogouEngine::linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const
{
    return linkTargetOf(href, page, targets, markup::items);
}

PageKind SogouEngine::classify(const WebBrowser& browser) const
{
    if (markup::isCheckPath(QUrl(browser.LocationURL()).path()))
        return PageKind::Challenge;
    if (resultItemCount(browser, markup::items) > 0)
        return PageKind::Results;
    if (browser.elementCount(markup::noResults.toString()) > 0)
        return PageKind::NoResults;
    if (bodyHoldsAny(browser, markup::checkTexts) || browser.documentTitle().contains(markup::checkTexts[0]))
        return PageKind::Challenge;
    return PageKind::EmptySkeleton;
}

QStringList SogouEngine::resultAddresses(const WebBrowser& browser) const
{
    const QUrl page(browser.LocationURL());
    return itemAddresses(readResultItems(browser, markup::items, page), page, markup::items);
}

bool SogouEngine::isCheck(const NavigateFailure& failure) const
{
    // Its check answers with a redirect from https down to http, which the browser rightly does not follow:
    // that refusal is the engine's check, not a network error.
    return !failure.refusedRedirect.isEmpty() && markup::isCheckPath(QUrl(failure.refusedRedirect).path());
}

} // namespace kestrova
