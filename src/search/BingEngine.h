#pragma once

#include "search/EngineProfile.h"

namespace kestrova {

// Bing's China site: pager links "&first=" on the page's own host, click-tracking links read as their
// targets, and the page rules of EnginePages.
class BingEngine final : public EngineProfile
{
public:
    explicit BingEngine(QString host = QStringLiteral("cn.bing.com")) : EngineProfile(std::move(host)) {}

    QString name() const override { return QStringLiteral("bing"); }
    QString displayName() const override { return QStringLiteral("Bing"); }
    QString searchAddress(const QString& query) const override;
    // Without the home page's cookies the engine matches only the first word of a query of several.
    QString firstVisitAddress() const override { return QStringLiteral("https://") + host() + u'/'; }
    bool isPagerLink(const QString& address, const QUrl& page) const override;
    int pageNumberOf(const QUrl& address) const override;
    QString linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const override;
    PageKind classify(const WebBrowser& browser) const override;
    QStringList resultAddresses(const WebBrowser& browser) const override;
    bool servesPageOneAgain(const WebBrowser& browser, const QUrl& asked,
                            const QSet<QString>& firstPageAddresses) const override;
};

} // namespace kestrova
