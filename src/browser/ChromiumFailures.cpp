/*
 * Sorts Chromium's textual network errors into kinds of failed load, testing the certificate and
 * SSL name families first, then a table of whole names, with Other as the fallback.
 */
#include "browser/ChromiumFailures.h"

using namespace Qt::StringLiterals;

namespace kestrova {

NavigateFailure::Kind ChromiumFailureKind(const QString& errorText)
{
    using Kind = NavigateFailure::Kind;
    QString name = errorText.trimmed();
    // The prefix is optional and five characters long: net::ERR_TIMED_OUT becomes ERR_TIMED_OUT,
    // which the table maps to Timeout.
    if (name.startsWith(u"net::"_s))
        name = name.mid(5);
    // The last name is compared whole because it starts with neither prefix.
    if (name.startsWith(u"ERR_CERT_"_s) || name.startsWith(u"ERR_SSL_"_s) || name == u"ERR_BAD_SSL_CLIENT_AUTH_CERT"_s)
        return Kind::Certificate;
    static const std::pair<QString, Kind> names[] = {
        {u"ERR_CONNECTION_REFUSED"_s, Kind::Refused},
        {u"ERR_CONNECTION_RESET"_s, Kind::Refused},
        {u"ERR_CONNECTION_CLOSED"_s, Kind::Refused},
        {u"ERR_CONNECTION_ABORTED"_s, Kind::Refused},
        {u"ERR_CONNECTION_FAILED"_s, Kind::Refused},
        {u"ERR_EMPTY_RESPONSE"_s, Kind::Refused},
        {u"ERR_ADDRESS_UNREACHABLE"_s, Kind::Refused},
        {u"ERR_NETWORK_CHANGED"_s, Kind::Refused},
        {u"ERR_INTERNET_DISCONNECTED"_s, Kind::Refused},
        {u"ERR_UNSAFE_PORT"_s, Kind::Refused},
        {u"ERR_PROXY_CONNECTION_FAILED"_s, Kind::Refused},
        {u"ERR_NAME_NOT_RESOLVED"_s, Kind::HostNotFound},
        {u"ERR_NAME_RESOLUTION_FAILED"_s, Kind::HostNotFound},
        {u"ERR_TIMED_OUT"_s, Kind::Timeout},
        {u"ERR_CONNECTION_TIMED_OUT"_s, Kind::Timeout},
        {u"ERR_TOO_MANY_REDIRECTS"_s, Kind::TooManyRedirects},
        {u"ERR_UNKNOWN_URL_SCHEME"_s, Kind::NotWebPage},
        {u"ERR_DISALLOWED_URL_SCHEME"_s, Kind::NotWebPage},
        {u"ERR_INVALID_URL"_s, Kind::NotWebPage},
        {u"ERR_FILE_TOO_BIG"_s, Kind::TooLarge},
    };
    // Names must match in full, and case counts, so ERR_CONNECTION_TIMED_OUT needs its own row
    // beside ERR_TIMED_OUT.
    for (const auto& [known, kind] : names)
        if (name == known)
            return kind;
    return Kind::Other;
}

} // namespace kestrova
