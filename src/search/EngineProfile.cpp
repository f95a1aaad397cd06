/*
 * Turns an engine choice into a list of profiles and supplies the default answers an engine gets
 * by overriding nothing: no built addresses, no redirect table, no check detection.
 * makeEngineProfiles passes names through makeEngineProfile, so engineNames and that factory must
 * agree on spelling. A listed name without a branch would silently drop out of an "all" run.
 */
#include "search/EngineProfile.h"

#include "browser/WebBrowser.h"
#include "search/BingEngine.h"
#include "search/So360Engine.h"
#include "search/SogouEngine.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kestrova {

QString EngineProfile::builtPageAddress(const QUrl&, int) const
{
    return {};
}

QHash<QString, QString> EngineProfile::trueAddresses(const WebBrowser&) const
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

QStringList engineNames()
{
    return {u"bing"_s, u"so"_s, u"sogou"_s};
}

std::unique_ptr<EngineProfile> makeEngineProfile(const QString& name)
{
    if (name == u"bing")
        return std::make_unique<BingEngine>();
    if (name == u"so")
        return std::make_unique<So360Engine>();
    if (name == u"sogou")
        return std::make_unique<SogouEngine>();
    return nullptr;
}

std::vector<std::unique_ptr<EngineProfile>> makeEngineProfiles(const QString& choice)
{
    std::vector<std::unique_ptr<EngineProfile>> engines;
    // An unknown choice becomes a one-name list whose profile is null, so the vector stays empty.
    for (const QString& name : choice == u"all" ? engineNames() : QStringList{choice})
        if (auto engine = makeEngineProfile(name))
            engines.push_back(std::move(engine));
    return engines;
}

} // namespace kestrova
