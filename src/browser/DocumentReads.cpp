/*
 * Each read passes through one null check first, so a missing document throws BrowserError before
 * any of its fields is touched.
 */
#include "browser/DocumentReads.h"

#include "browser/WebBrowser.h"

#include <string>

namespace kestrova::DocumentReads {

namespace {

const ParsedPage& page(const PageDocument& document)
{
    if (!document)
        throw BrowserError("no document is loaded");
    return *document;
}

} // namespace

int linkCount(const PageDocument& document)
{
    return int(page(document).links.size());
}

// The reference points into the document itself, so it holds only while some PageDocument keeps
// that document alive.
const Link& link(const PageDocument& document, int index)
{
    const LinkList& links = page(document).links;
    if (index < 0 || index >= links.size())
        throw BrowserError("link index " + std::to_string(index) + " is outside the document's " +
                           std::to_string(links.size()) + " links");
    return links.at(index);
}

QString title(const PageDocument& document)
{
    return page(document).outline.title();
}

} // namespace kestrova::DocumentReads
