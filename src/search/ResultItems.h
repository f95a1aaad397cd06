#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kestrova {

class WebBrowser;

// Where an engine that links its results through its own redirect keeps each result's true address: the
// items of its result list, each item's title link, and the attributes (of that link or of an element inside
// the same item) that hold the address the redirect leads to.
struct ResultItemMarkup
{
    QStringList items;            // selectors of result items
    QStringList titleLinks;       // selectors, inside an item, of its title link
    QStringList linkAttributes;   // attributes of the title link holding the true address, first one set wins
    QString holder;               // selector, inside an item, of an element holding it; empty for none
    QStringList holderAttributes; // its attributes holding it
    QString domain;               // the engine's domain: its redirects are on it or one of its hosts
    QString redirectPath;         // the path of its redirect ("/link")
};

struct ResultItem
{
    QString href;   // the title link, as the browser serializes a link's href
    QString target; // the true address, serialized the same way; empty when the item does not tell it
};

// The title link of every result item, in document order, with the true address its item tells.
QList<ResultItem> readResultItems(const WebBrowser& browser, const ResultItemMarkup& markup, const QUrl& page);

// Whether an address is the engine's redirect: its path on the page's host or on the engine's domain.
bool isEngineRedirect(const QString& address, const QUrl& page, const ResultItemMarkup& markup);

// The true address of each item whose title link is a redirect that tells it, keyed by that link.
QHash<QString, QString> redirectTargets(const QList<ResultItem>& items);
// What the walk sees for a link: the true address behind a redirect; empty for a redirect that does not
// tell it, which is no result; any other link as it is.
QString linkTargetOf(const QString& href, const QUrl& page, const QHash<QString, QString>& targets,
                     const ResultItemMarkup& markup);
// Where each item leads, in order: its true address, or its link when that is no redirect.
QStringList itemAddresses(const QList<ResultItem>& items, const QUrl& page, const ResultItemMarkup& markup);

// How many result items the page lists (items that hold a title link).
int resultItemCount(const WebBrowser& browser, const ResultItemMarkup& markup);

} // namespace kestrova
