#pragma once

#include <QString>

namespace kestrova {

// Every UTF-8 byte of the query as "%" and two upper-case hex digits; letters and blanks included.
QString EncodeQuery(const QString& query);

// The address of the engine's first result page for a query: "https://" host "/search?q=" encoded query.
QString SearchAddress(const QString& host, const QString& query);

} // namespace kestrova
