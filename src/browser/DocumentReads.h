#pragma once

#include "browser/HtmlLinks.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The reads of WebBrowser on one parsed document, for a browser that holds its current document as a
// PageDocument: each throws BrowserError when there is none or an index is past its end.
namespace DocumentReads {

int linkCount(const PageDocument& document);
const Link& link(const PageDocument& document, int index);
QString title(const PageDocument& document);
int elementCount(const PageDocument& document, const QString& selector);
QString elementText(const PageDocument& document, const QString& selector, int index);
QString elementAttribute(const PageDocument& document, const QString& selector, int index, const QString& name);
QStringList elementAttributesWithin(const PageDocument& document, const QString& scope, int scopeIndex,
                                    const QString& selector, const QString& name);

} // namespace DocumentReads

} // namespace kestrova
