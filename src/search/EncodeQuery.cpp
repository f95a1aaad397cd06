#include "search/EncodeQuery.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace kestrova {

QString EncodeQuery(const QString& query)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const QByteArray utf8 = query.toUtf8();
    QString encoded;
    encoded.reserve(utf8.size() * 3);
    // Every byte is escaped, unreserved ones included: the engine gets exactly the bytes typed.
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        encoded += u'%';
        encoded += QLatin1Char(hexDigits[value >> 4]);
        encoded += QLatin1Char(hexDigits[value & 0x0F]);
    }
    return encoded;
}

QString SearchAddress(const QString& host, const QString& query)
{
    return u"https://"_s + host + u"/search?q="_s + EncodeQuery(query);
}

} // namespace kestrova
