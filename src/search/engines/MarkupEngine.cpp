#include "search/engines/MarkupEngine.h"

#include "browser/HrefResolver.h"
#include "browser/HtmlLinks.h"
#include "browser/WebBrowser.h"
#include "search/EncodeQuery.h"
#include "search/PageNumberQuery.h"
#include "search/engines/BingClickTracking.h"
#include "search/engines/BingResultCounter.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

QString bodyText(const WebBrowser& browser)
{
    const QString body = u"body"_s;
    return browser.elementCount(body) == 0 ? QString() : browser.elementText(body, 0);
}

// A phrase of the definition in a text, letter case ignored; "…" in it stands for any text between its parts.
bool holdsPhrase(const QString& text, const QString& phrase)
{
    qsizetype at = 0;
    for (const QString& part : phrase.split(u'…', Qt::SkipEmptyParts)) {
        at = text.indexOf(part.trimmed(), at, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        at += part.trimmed().size();
    }
    return true;
}

const QString* firstHeld(const QString& text, const QStringList& phrases)
{
    for (const QString& phrase : phrases)
        if (holdsPhrase(text, phrase))
            return &phrase;
    return nullptr;
}

bool underPath(const QString& path, const QString& prefix)
{
    return path.startsWith(prefix, Qt::CaseInsensitive) &&
           (path.size() == prefix.size() || prefix.endsWith(u'/') || path.at(prefix.size()) == u'/');
}

} // namespace

MarkupEngine::MarkupEngine(EngineDefinition definition)
    : EngineProfile(definition.host), m_definition(std::move(definition))
{}

QString MarkupEngine::searchAddress(const QString& query) const
{
    return u"https://"_s + host() + m_definition.searchPath + u'?' + m_definition.queryKey + u'=' + EncodeQuery(query);
}

QString MarkupEngine::firstVisitAddress() const
{
    return m_definition.firstVisit.isEmpty() ? QString() : u"https://"_s + host() + m_definition.firstVisit;
}

bool MarkupEngine::isPagerLink(const QString& address, const QUrl& page) const
{
    // The engine's own pager links are on the host of the page being walked; a link elsewhere that merely
    // holds the page parameter is some other site's page.
    if (m_definition.pages == PageSource::Built)
        return false;
    if (!m_definition.pagerText.isEmpty() && !address.contains(m_definition.pagerText))
        return false;
    const QUrl link(address);
    return !link.host().isEmpty() && link.host() == page.host() &&
           (m_definition.pagerPath.isEmpty() || link.path() == m_definition.pagerPath) && pageNumberOf(link) > 1;
}

QString MarkupEngine::builtPageAddress(const QUrl& firstPage, int number) const
{
    if (m_definition.pages == PageSource::Pager)
        return {};
    return withQueryNumber(firstPage, m_definition.pageKey,
                           m_definition.firstValue + m_definition.valueStep * (number - 1));
}

int MarkupEngine::pageNumberOf(const QUrl& address) const
{
    const int value = queryNumber(address, m_definition.pageKey);
    return value > m_definition.firstValue ? (value - m_definition.firstValue) / m_definition.valueStep + 1 : 1;
}

QList<ResultItem> MarkupEngine::items(const WebBrowser& browser) const
{
    return readResultItems(browser, m_definition.results, QUrl(browser.LocationURL()));
}

QList<int> MarkupEngine::itemCounts(const WebBrowser& browser) const
{
    QList<int> counts;
    for (const QString& selector : m_definition.results.items)
        counts << browser.elementCount(selector);
    return counts;
}

QHash<QString, QString> MarkupEngine::trueAddresses(const WebBrowser& browser) const
{
    if (m_definition.results.linkAttributes.isEmpty() && m_definition.results.holder.isEmpty())
        return {}; // nothing in the items tells a true address
    return redirectTargets(items(browser));
}

QSet<QString> MarkupEngine::resultItemLinks(const WebBrowser& browser) const
{
    // What a result points at is never a page of the engine to load. Only a link that holds the page
    // parameter (or hides its target behind click tracking) can ask for one, so only those are kept.
    // One resolver for all: the page's address is parsed once, not once for each of the items' links.
    const HrefResolver resolver(QUrl(browser.LocationURL()), {});
    const QString pageItem = m_definition.pageKey + u'=';
    const bool tracked = m_definition.linkPrimitive == bingClickTracking;
    QSet<QString> links;
    // One pass over the page for each kind of item, however many items it lists.
    for (const QString& selector : m_definition.results.items)
        for (const QList<QStringList>& item : browser.scopedAttributes(selector, u"a"_s, {u"href"_s}))
            for (const QStringList& link : item)
                if (const QString href = link.value(0).trimmed();
                    !href.isEmpty() && (href.contains(pageItem) || (tracked && MayBeEngineRedirect(href))))
                    links.insert(resolver.resolve(href.toUtf8()));
    return links;
}

QString MarkupEngine::linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const
{
    if (const auto found = targets.constFind(href); found != targets.constEnd())
        return *found;
    // Click-tracking addresses hide the target from the walk's checks (and would send a double click
    // through the tracker): the walk sees the target instead.
    const QString address = m_definition.linkPrimitive == bingClickTracking ? UnwrapEngineRedirect(href, page) : href;
    return hasRedirect() && isEngineRedirect(address, page, m_definition.results) ? QString() : address;
}

bool MarkupEngine::isCheckPath(const QString& path) const
{
    return std::any_of(m_definition.checkPaths.cbegin(), m_definition.checkPaths.cend(),
                       [&](const QString& prefix) { return underPath(path, prefix); });
}

MarkupEngine::Verdict MarkupEngine::judge(const WebBrowser& browser) const
{
    const QUrl page(browser.LocationURL());
    if (isCheckPath(page.path()))
        return {PageKind::Challenge, u"check.paths: the page's path %1"_s.arg(page.path())};
    int results = 0;
    if (m_definition.itemsAloneAreResults) {
        const QList<int> counts = itemCounts(browser);
        results = std::accumulate(counts.cbegin(), counts.cend(), 0);
    } else {
        results = resultItemCount(browser, m_definition.results);
    }
    if (results > 0)
        return {PageKind::Results, m_definition.itemsAloneAreResults
                                       ? u"results.items: %1 items"_s.arg(results)
                                       : u"results.items with results.titleLinks: %1 items"_s.arg(results)};
    for (const QString& selector : m_definition.noResultSelectors)
        if (browser.elementCount(selector) > 0)
            return {PageKind::NoResults, u"noResults.selectors: %1"_s.arg(selector)};
    // Read once: the words of a no-results notice repeat the query, so they are looked for before a check's.
    const bool wordsAsked = !m_definition.noResultWords.isEmpty() || !m_definition.checkWords.isEmpty();
    const QString text = wordsAsked ? bodyText(browser) : QString();
    if (const QString* phrase = firstHeld(text, m_definition.noResultWords))
        return {PageKind::NoResults, u"noResults.words: %1"_s.arg(*phrase)};
    if (m_definition.checkForms) {
        const QString forms = u"form"_s;
        for (int i = 0, count = browser.elementCount(forms); i < count; ++i) {
            const QString action = page.resolved(QUrl(browser.elementAttribute(forms, i, u"action"_s))).path();
            if (isCheckPath(action))
                return {PageKind::Challenge, u"check.forms: a form posting to %1"_s.arg(action)};
        }
    }
    if (const QString* word = firstHeld(text, m_definition.checkWords))
        return {PageKind::Challenge, u"check.words: %1"_s.arg(*word)};
    if (!m_definition.checkTitleWords.isEmpty())
        if (const QString* word = firstHeld(browser.documentTitle(), m_definition.checkTitleWords))
            return {PageKind::Challenge, u"check.titleWords: %1"_s.arg(*word)};
    // An empty body too: what some engines answer some clients instead of results.
    return {PageKind::EmptySkeleton, u"no rule matched: no items, no notice, no check"_s};
}

PageKind MarkupEngine::classify(const WebBrowser& browser) const
{
    return judge(browser).kind;
}

QString MarkupEngine::addressOf(const ResultItem& item, const QUrl& page) const
{
    if (!item.target.isEmpty())
        return item.target;
    // Click-tracking addresses differ from one load to the next; what they lead to does not.
    const QString address =
        m_definition.linkPrimitive == bingClickTracking ? UnwrapEngineRedirect(item.href, page) : item.href;
    return hasRedirect() && isEngineRedirect(address, page, m_definition.results) ? QString() : address;
}

QStringList MarkupEngine::resultAddresses(const WebBrowser& browser) const
{
    const QUrl page(browser.LocationURL());
    QStringList addresses;
    for (const ResultItem& item : items(browser))
        if (const QString address = addressOf(item, page); !address.isEmpty())
            addresses << address;
    return addresses;
}

bool MarkupEngine::servesPageOneAgain(const WebBrowser& browser, const QUrl& asked,
                                      const QSet<QString>& firstPageAddresses) const
{
    if (m_definition.counterPrimitive == bingResultCounter) {
        const QList<int> counts = itemCounts(browser);
        if (std::all_of(counts.cbegin(), counts.cend(), [](int count) { return count == 0; }))
            return false;
        // A range the rule reads is evidence either way; a counter it cannot read (the engine changed its
        // wording) is none, and the addresses decide.
        if (const std::optional<int> start = counterRangeStart(browser, m_definition.counterSelector))
            return *start != queryNumber(asked, m_definition.pageKey);
    }
    return EngineProfile::servesPageOneAgain(browser, asked, firstPageAddresses);
}

bool MarkupEngine::isCheck(const NavigateFailure& failure) const
{
    // An engine whose check answers with a redirect from https down to http, which the browser rightly does
    // not follow: that refusal is the engine's check, not a network error.
    return m_definition.refusedRedirectIsCheck && !failure.refusedRedirect.isEmpty() &&
           isCheckPath(QUrl(failure.refusedRedirect).path());
}

} // namespace kestrova
