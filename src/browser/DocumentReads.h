#pragma once

#include "browser/HtmlLinks.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The link reads of WebBrowser on one parsed document, for a browser that holds its current document as a
// PageDocument: each throws BrowserError when there is none or an index is past its end. The outline's reads
// are OutlineReads', which keep what they matched.
namespace DocumentReads {

int linkCount(const PageDocument& document);
const Link& link(const PageDocument& document, int index);
QString title(const PageDocument& document);

} // namespace DocumentReads

} // namespace kestrova
