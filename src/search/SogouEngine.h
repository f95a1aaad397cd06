#pragma once

#include "search/EngineProfile.h"

namespace kestrova {

// Sogou (www.sogou.com): results in div.vrwrap (older: div.rb) behind opaque /link?url= redirects whose true
// address is the data-url of the item's hidden div.r-sech; pages by page=N, built, as its pages carry no
// pager; its check is a redirect to /antispider.
class SogouEngine final : public EngineProfile
{
public:
    explicit SogouEngine(QString host = QStringLiteral("www.sogou.com")) : EngineProfile(std::move(host)) {}

    QString name() const override { return QStringLiteral("sogou"); }
    QString displayName() const override { return QStringLiteral("搜狗"); }
    QString searchAddress(const QString& query) const override;
    bool isPagerLink(const QString& address, const QUrl& page) const override;
    QString builtPageAddress(const QUrl& firstPage, int number) const override;
    int pageNumberOf(const QUrl& address) const override;
    QHash<QString, QString> trueAddresses(const WebBrowser& browser) const override;
    QString linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const override;
    PageKind classify(const WebBrowser& browser) const override;
    QStringList resultAddresses(const WebBrowser& browser) const override;
    bool isCheck(const NavigateFailure& failure) const override;
};

} // namespace kestrova
