#pragma once

#include "browser/HtmlLinks.h"
#include "browser/WebBrowser.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova {

// The page-outline reads of the browser interface over a loaded document, the same for every browser that
// keeps a PageOutline: selectors refused alike, BrowserError for no document or a match past the last. The
// matches of the selector read last are kept, so a caller that reads match after match (0, 1, 2, ...) costs
// one pass over the page in all, not one for each match; and the items read of a document are kept until
// another document is read, since a run reads them when it walks a page and again when it judges it. Not
// for use from two threads at once.
class OutlineReads
{
public:
    QString documentTitle(const PageDocument& document) const;
    int elementCount(const PageDocument& document, const QString& selector) const;
    QString elementText(const PageDocument& document, const QString& selector, int index) const;
    QString elementAttribute(const PageDocument& document, const QString& selector, int index,
                             const QString& name) const;
    QStringList elementAttributesWithin(const PageDocument& document, const QString& scope, int scopeIndex,
                                        const QString& selector, const QString& name) const;
    WebBrowser::ScopedAttributes scopedAttributes(const PageDocument& document, const QString& scope,
                                                  const QString& selector, const QStringList& names) const;

private:
    const PageOutline& outline(const PageDocument& document) const;
    const std::vector<int>& matchesOf(const PageDocument& document, const QString& selector) const;
    int matchAt(const PageDocument& document, const QString& selector, int index) const;

    // Forgets what was kept of another document.
    void keepTo(const PageDocument& document) const;

    // Held, so the address compared is never that of a freed document that a new one reuses.
    mutable PageDocument m_keptDocument;
    mutable QString m_matchedSelector;
    mutable std::vector<int> m_matches;
    mutable bool m_haveMatches = false;
    struct KeptItems
    {
        QString scope;
        QString selector;
        QStringList names;
        WebBrowser::ScopedAttributes items;
    };
    mutable QList<KeptItems> m_keptItems;
};

// NavigateFailure's detail for a page over PageOutline's element cap.
QString tooManyElementsDetail();

// A selector of the browser's small language, or BrowserError.
PageOutline::Selector parseSelector(const QString& selector);

} // namespace kestrova
