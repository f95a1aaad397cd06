#include "search/PageNumberQuery.h"

#include <QStringList>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace kestrova {

int queryNumber(const QUrl& address, const QString& key)
{
    return QUrlQuery(address).queryItemValue(key).toInt();
}

QString withQueryNumber(const QUrl& address, const QString& key, int number)
{
    // Built from the encoded query as it stands, so the engine gets the query's bytes exactly as escaped.
    QStringList items;
    for (const QString& item : address.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts))
        if (item.section(u'=', 0, 0) != key)
            items.append(item);
    items.append(key + u'=' + QString::number(number));
    QUrl built = address;
    built.setFragment({});
    built.setQuery(items.join(u'&'), QUrl::TolerantMode);
    return built.toString(QUrl::FullyEncoded);
}

} // namespace kestrova
