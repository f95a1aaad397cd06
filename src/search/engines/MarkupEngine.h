#pragma once

#include "search/EngineProfile.h"
#include "search/engines/EngineDefinition.h"

namespace kestrova {

// An engine made of its definition: every rule of EngineProfile read from the definition's data, and the
// primitives it names.
class MarkupEngine final : public EngineProfile
{
public:
    explicit MarkupEngine(EngineDefinition definition);

    const EngineDefinition& definition() const { return m_definition; }

    QString name() const override { return m_definition.name; }
    QString displayName() const override { return m_definition.displayName; }
    QString searchAddress(const QString& query) const override;
    QString firstVisitAddress() const override;
    bool isPagerLink(const QString& address, const QUrl& page) const override;
    QString builtPageAddress(const QUrl& firstPage, int number) const override;
    int pageNumberOf(const QUrl& address) const override;
    int pageLimit() const override { return m_definition.pageLimit; }
    QHash<QString, QString> trueAddresses(const WebBrowser& browser) const override;
    QSet<QString> resultItemLinks(const WebBrowser& browser) const override;
    QString linkTarget(const QString& href, const QUrl& page, const QHash<QString, QString>& targets) const override;
    PageKind classify(const WebBrowser& browser) const override;
    QStringList resultAddresses(const WebBrowser& browser) const override;
    bool servesPageOneAgain(const WebBrowser& browser, const QUrl& asked,
                            const QSet<QString>& firstPageAddresses) const override;
    bool isCheck(const NavigateFailure& failure) const override;

    // Why classify says what it says: the rule of the definition that decided, for --explain.
    struct Verdict
    {
        PageKind kind;
        QString rule;
    };
    Verdict judge(const WebBrowser& browser) const;
    // The result items as the definition reads them (title link and true address).
    QList<ResultItem> items(const WebBrowser& browser) const;
    // How many items each selector of results.items matches, in order.
    QList<int> itemCounts(const WebBrowser& browser) const;

private:
    bool hasRedirect() const { return !m_definition.results.redirectPath.isEmpty(); }
    bool isCheckPath(const QString& path) const;
    QString addressOf(const ResultItem& item, const QUrl& page) const;

    EngineDefinition m_definition;
};

} // namespace kestrova
