#include "search/EnginePages.h"

#include "browser/WebBrowser.h"
#include "search/EngineRedirect.h"

#include <QRegularExpression>
#include <QStringView>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// The engine's pages, as the scrapers that follow it read them. Selectors are in the browser's small
// selector language; texts and paths are matched with letter case ignored.
namespace markup {

// Items of the result list: a page with one lists results, whatever else it says.
constexpr QStringView resultItems = u"#b_results li.b_algo";
// Where each of those items leads: its headline link.
constexpr QStringView resultLinks = u"#b_results li.b_algo h2 a";
// The notice of a search that found nothing. It repeats the query, so it is read before any challenge text.
constexpr QStringView noResultsNotice = u"#b_results li.b_no";
// Where the engine sends a client it wants to check: the page's own address, or the target of a form on it.
constexpr QStringView challengePaths[] = {u"/turing/captcha", u"/challenge"};
constexpr QStringView forms = u"form";
// Words of a person check, looked for in the body text (not the title, which repeats the query) of a page
// that lists no results.
constexpr QStringView challengeTexts[] = {
    u"验证码", u"人机验证", u"异常流量", u"确认您是真人", u"verify you are human", u"unusual traffic"};
// The result counter: "212,000 条结果" or "About 212,000 results" on the first page, "11-20 of 212,000
// results" or "第 11-20 条，共 212,000 条" on later ones.
constexpr QStringView counter = u".sb_count";
constexpr QStringView body = u"body";

} // namespace markup

QString selector(QStringView text)
{
    return text.toString();
}

bool isChallengePath(const QString& path)
{
    return std::any_of(std::begin(markup::challengePaths), std::end(markup::challengePaths), [&](QStringView prefix) {
        return path.startsWith(prefix, Qt::CaseInsensitive) &&
               (path.size() == prefix.size() || path.at(prefix.size()) == u'/');
    });
}

QString pathOf(const QString& reference, const QUrl& page)
{
    return page.resolved(QUrl(reference)).path();
}

bool hasChallengeForm(const WebBrowser& browser, const QUrl& page)
{
    const QString forms = selector(markup::forms);
    for (int i = 0, count = browser.elementCount(forms); i < count; ++i)
        if (isChallengePath(pathOf(browser.elementAttribute(forms, i, u"action"_s), page)))
            return true;
    return false;
}

bool hasChallengeText(const WebBrowser& browser)
{
    const QString body = selector(markup::body);
    if (browser.elementCount(body) == 0)
        return false;
    const QString text = browser.elementText(body, 0);
    return std::any_of(std::begin(markup::challengeTexts), std::end(markup::challengeTexts),
                       [&](QStringView words) { return text.contains(words, Qt::CaseInsensitive); });
}

} // namespace

PageKind classifyResultPage(const WebBrowser& browser)
{
    const QUrl page(browser.LocationURL());
    if (isChallengePath(page.path()))
        return PageKind::Challenge;
    if (browser.elementCount(selector(markup::resultItems)) > 0)
        return PageKind::Results;
    if (browser.elementCount(selector(markup::noResultsNotice)) > 0)
        return PageKind::NoResults;
    if (hasChallengeForm(browser, page) || hasChallengeText(browser))
        return PageKind::Challenge;
    return PageKind::EmptySkeleton;
}

std::optional<int> counterRangeStart(const WebBrowser& browser)
{
    const QString counter = selector(markup::counter);
    if (browser.elementCount(counter) == 0)
        return std::nullopt;
    // A number, with or without thousands separators, then a dash of any kind and the range's end.
    static const QRegularExpression range(u"(\\d{1,3}(?:[,.'\u00A0\u2009\u202F]\\d{3})+|\\d+)[\\s\u00A0\u2009\u202F]*"
                                          u"[-\u2010-\u2015\u2212\uFF0D~][\\s\u00A0\u2009\u202F]*\\d"_s);
    const QRegularExpressionMatch found = range.match(browser.elementText(counter, 0));
    if (!found.hasMatch())
        return std::nullopt;
    QString digits = found.captured(1);
    digits.removeIf([](QChar c) { return !c.isDigit(); });
    bool ok = false;
    const int start = digits.toInt(&ok);
    return ok ? std::optional<int>(start) : std::nullopt;
}

QStringList resultAddresses(const WebBrowser& browser)
{
    const QString links = selector(markup::resultLinks);
    const QUrl page(browser.LocationURL());
    QStringList addresses;
    for (int i = 0, count = browser.elementCount(links); i < count; ++i) {
        const QString href = browser.elementAttribute(links, i, u"href"_s).trimmed();
        if (href.isEmpty())
            continue;
        // Click-tracking addresses differ from one load to the next; what they lead to does not.
        addresses.append(UnwrapEngineRedirect(page.resolved(QUrl(href)).toString(QUrl::FullyEncoded), page));
    }
    return addresses;
}

bool servesPageOneAgain(const WebBrowser& browser, int firstAsked, const QSet<QString>& firstPageAddresses)
{
    if (browser.elementCount(selector(markup::resultItems)) == 0)
        return false;
    // A range the rule reads is evidence either way; a counter it cannot read (the engine changed its
    // wording) is none, and the addresses decide.
    if (const std::optional<int> start = counterRangeStart(browser))
        return *start != firstAsked;
    const QStringList addresses = resultAddresses(browser);
    return !addresses.isEmpty() && std::all_of(addresses.begin(), addresses.end(), [&](const QString& address) {
        return firstPageAddresses.contains(address);
    });
}

} // namespace kestrova
