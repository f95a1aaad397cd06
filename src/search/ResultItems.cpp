/*
 * Reads a result page's items through the engine's markup and works out where their links really
 * lead. readResultItems() asks the browser and yields pairs of link and true address;
 * redirectTargets() turns those into a table for linkTargetOf(), while itemAddresses() walks the
 * pairs themselves. In both, a known true address comes first, and a link without one is kept only
 * if isEngineRedirect() says it is no redirect.
 */
#include "search/ResultItems.h"

#include "browser/HrefResolver.h"
#include "browser/WebBrowser.h"

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// `value` is the attribute's place in the list of names asked for. A value of nothing but white
// space counts as unset, so a later element can still supply one; the result is empty when none
// does.
QString firstSet(const QList<QStringList>& elements, qsizetype value)
{
    for (const QStringList& values : elements)
        if (const QString set = values.at(value).trimmed(); !set.isEmpty())
            return set;
    return {};
}

} // namespace

QList<ResultItem> readResultItems(const WebBrowser& browser, const ResultItemMarkup& markup, const QUrl& page)
{
    const HrefResolver resolver(page, {});
    const auto resolve = [&resolver](const QString& href) { return resolver.resolve(href.toUtf8()); };
    // href goes first, so in each link's values 0 is the href and those from 1 on are the markup's
    // attributes.
    QStringList linkNames{u"href"_s};
    linkNames += markup.linkAttributes;
    QList<ResultItem> found;
    for (const QString& items : markup.items) {
        // One read of the whole page for each kind of element an item holds, never one for each item.
        QList<WebBrowser::ScopedAttributes> titleLinks;
        for (const QString& links : markup.titleLinks)
            titleLinks.append(browser.scopedAttributes(items, links, linkNames));
        const WebBrowser::ScopedAttributes holders =
            markup.holder.isEmpty() ? WebBrowser::ScopedAttributes()
                                    : browser.scopedAttributes(items, markup.holder, markup.holderAttributes);
        const qsizetype count = titleLinks.isEmpty() ? 0 : titleLinks.front().size();
        for (qsizetype item = 0; item < count; ++item) {
            // Title link selectors are tried in order and an item gives at most one result: the
            // first selector with a link in it decides, even if that link's href is blank, which
            // drops the item.
            for (const WebBrowser::ScopedAttributes& links : titleLinks) {
                if (item >= links.size() || links.at(item).isEmpty())
                    continue;
                // The item's first title link: its href, then the attributes that may hold its true address.
                const QStringList& link = links.at(item).front();
                const QString href = link.at(0).trimmed();
                if (href.isEmpty())
                    break;
                QString target;
                for (qsizetype value = 1; value < link.size() && target.isEmpty(); ++value)
                    target = link.at(value).trimmed();
                // The element of the item that holds it after the link's own attributes.
                if (target.isEmpty() && item < holders.size())
                    for (qsizetype value = 0; value < markup.holderAttributes.size() && target.isEmpty(); ++value)
                        target = firstSet(holders.at(item), value);
                found.append({resolve(href), target.isEmpty() ? QString() : resolve(target)});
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
    // The added dot admits only real subdomains; a host that merely ends in the domain's letters
    // does not match.
    const bool engineHost =
        !host.isEmpty() && (host == page.host() || host == markup.domain || host.endsWith(u'.' + markup.domain));
    return engineHost && url.path() == markup.redirectPath;
}

QHash<QString, QString> redirectTargets(const QList<ResultItem>& items)
{
    // When two items share a link, the later one's address replaces the earlier one's.
    QHash<QString, QString> targets;
    for (const ResultItem& item : items)
        if (!item.target.isEmpty())
            targets.insert(item.href, item.target);
    return targets;
}

QString linkTargetOf(const QString& href, const QUrl& page, const QHash<QString, QString>& targets,
                     const ResultItemMarkup& markup)
{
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
    return addresses;
}

int resultItemCount(const WebBrowser& browser, const ResultItemMarkup& markup)
{
    int count = 0;
    // The blank makes the link selector a descendant of the item's, and the counts of all pairs
    // are summed, so an element matching two pairs counts twice.
    for (const QString& items : markup.items)
        for (const QString& links : markup.titleLinks)
            count += browser.elementCount(items + u' ' + links);
    return count;
}

} // namespace kestrova
