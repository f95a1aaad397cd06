#pragma once

#include <QString>
#include <QUrl>

namespace kestrova {

// The whole number a query item of the address holds; 0 when it has none.
int queryNumber(const QUrl& address, const QString& key);
// The address with the query item `key` set to number, every other item left exactly as written.
QString withQueryNumber(const QUrl& address, const QString& key, int number);

} // namespace kestrova
