#include "search/EngineProfile.h"

#include "browser/WebBrowser.h"

#include <algorithm>

namespace kestrova {

QString EngineProfile::builtPageAddress(const QUrl&, int) const
{
    return {};
}

QHash<QString, QString> EngineProfile::trueAddresses(const WebBrowser&) const
{
    return {};
}

QSet<QString> EngineProfile::resultItemLinks(const WebBrowser&) const
{
    return {};
}

QString EngineProfile::linkTarget(const QString& href, const QUrl&, const QHash<QString, QString>&) const
{
    return href;
}

bool EngineProfile::servesPageOneAgain(const WebBrowser& browser, const QUrl&,
                                       const QSet<QString>& firstPageAddresses) const
{
    // With no counter to read, the evidence is the results: every one of them already on the first page.
    const QStringList addresses = resultAddresses(browser);
    // all_of is true for an empty list, so the emptiness test keeps a page without results from
    // counting as page one.
    return !addresses.isEmpty() && std::all_of(addresses.begin(), addresses.end(), [&](const QString& address) {
        return firstPageAddresses.contains(address);
    });
}

bool EngineProfile::isCheck(const NavigateFailure&) const
{
    return false;
}

} // namespace kestrova
