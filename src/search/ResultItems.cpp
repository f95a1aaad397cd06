/*
 * Reads an engine's result items from the loaded page and works out where each link really leads.
 * readResultItems pairs a title link with the true address its item tells, redirectTargets turns
 * those pairs into a table, and linkTargetOf looks links up in it. An empty target means the item
 * told none; isEngineRedirect then decides whether the link itself may stand.
 */
#include "search/ResultItems.h"

#include "browser/HtmlLinks.h"
#include "browser/WebBrowser.h"

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

QString firstSet(const QStringList& values)
{
    for (const QString& value : values)
        if (!value.trimmed().isEmpty())
            return value.trimmed();
    return {};
}

QString firstAt(const QStringList& values, qsizetype index)
{
    return index < values.size() ? values.at(index).trimmed() : QString();
}

} // namespace

// Items come out grouped by selector, in the order of markup.items; an element that matches two of
// the selectors is listed twice.
QList<ResultItem> readResultItems(const WebBrowser& browser, const ResultItemMarkup& markup, const QUrl& page)
{
    QList<ResultItem> found;
    for (const QString& items : markup.items) {
        for (int item = 0, count = browser.elementCount(items); item < count; ++item) {
            for (const QString& links : markup.titleLinks) {
                const QStringList hrefs = browser.elementAttributesWithin(items, item, links, u"href"_s);
                if (hrefs.isEmpty())
                    continue;
                const QString href = hrefs.first().trimmed();
                // The first title selector that matches settles the item: a blank href drops it,
                // and later selectors are not tried.
                if (href.isEmpty())
                    break;
                // The link's own attribute first; the element of the item that holds it after.
                QString target;
                for (const QString& attribute : markup.linkAttributes) {
                    target = firstAt(browser.elementAttributesWithin(items, item, links, attribute), 0);
                    if (!target.isEmpty())
                        break;
                }
                if (target.isEmpty() && !markup.holder.isEmpty()) {
                    for (const QString& attribute : markup.holderAttributes) {
                        target = firstSet(browser.elementAttributesWithin(items, item, markup.holder, attribute));
                        if (!target.isEmpty())
                            break;
                    }
                }
                // A missing target stays empty instead of being resolved, since the functions
                // below test for emptiness.
                found.append({ResolveHref(href, page), target.isEmpty() ? QString() : ResolveHref(target, page)});
                break;
            }
        }
    }
    return found;
}

bool isEngineRedirect(const QString& address, const QUrl& page, const ResultItemMarkup& markup)
{
    const QUrl url(address);
    const QString host = url.host();
    const bool engineHost =
        !host.isEmpty() && (host == page.host() || host == markup.domain || host.endsWith(u'.' + markup.domain));
    // The path leaves out the query, so "/link?url=a" equals a redirectPath of "/link".
    return engineHost && url.path() == markup.redirectPath;
}

QHash<QString, QString> redirectTargets(const QList<ResultItem>& items)
{
    QHash<QString, QString> targets;
    for (const ResultItem& item : items)
        if (!item.target.isEmpty())
            targets.insert(item.href, item.target);
    // Where two items share an href, the later target has replaced the earlier.
    return targets;
}

QString linkTargetOf(const QString& href, const QUrl& page, const QHash<QString, QString>& targets,
                     const ResultItemMarkup& markup)
{
    // Matched by exact text, so href must be spelled as readResultItems stored it.
    if (const auto found = targets.constFind(href); found != targets.constEnd())
        return *found;
    return isEngineRedirect(href, page, markup) ? QString() : href;
}

QStringList itemAddresses(const QList<ResultItem>& items, const QUrl& page, const ResultItemMarkup& markup)
{
    QStringList addresses;
    for (const ResultItem& item : items) {
        if (!item.target.isEmpty())
            addresses.append(item.target);
        else if (!isEngineRedirect(item.href, page, markup))
            addresses.append(item.href);
    }
    // May be shorter than items, as redirects without a target are left out.
    return addresses;
}

int resultItemCount(const WebBrowser& browser, const ResultItemMarkup& markup)
{
    int count = 0;
    for (const QString& items : markup.items)
        for (const QString& links : markup.titleLinks)
            count += browser.elementCount(items + u' ' + links);
    // Adds up title link matches, so an item with two matching links counts twice.
    return count;
}

} // namespace kestrova
