#pragma once

#include "search/EngineProfile.h"

namespace kestrova {

// 360 Search (www.so.com): results in li.res-list behind so.com/link redirects whose true address is the
// title link's data-mdurl (older pages: data-url); pages by pn=N, from its pager or built when it has none.
class So360Engine final : public EngineProfile
{
public:
    explicit So360Engine(QString host = QStringLiteral("www.so.com")) : EngineProfile(std::move(host)) {}

    QString name() const override { return QStringLiteral("so"); }
    QString displayName() const override { return QStringLiteral("360搜索"); }
    QString searchAddress(const QString& query) const override;
    bool isPagerLink(const QString& address, const QUrl& page) const override;
    QString builtPageAddress(const QUrl& firstPage, int number) const override;
    int pageNumberOf(const QUrl& address) const override;
    QHash<QString, QString> trueAddresses(const WebBrowser& browser) const override;
    QString linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const override;
    PageKind classify(const WebBrowser& browser) const override;
    QStringList resultAddresses(const WebBrowser& browser) const override;
};

} // namespace kestrova
