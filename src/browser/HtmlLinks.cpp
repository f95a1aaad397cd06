#include "browser/HtmlLinks.h"

#include "browser/Charset.h"
#include "browser/HrefResolver.h"
#include "browser/MyhtmlAdapter.h"
#include "browser/VisibleText.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrova {

using html::Node;
using html::Tag;

LinkList extractLinks(QByteArrayView page, const QUrl& address, QByteArrayView contentType)
{
    const DecodedPage decoded(page, contentType);
    const Node document = html::parseDocument(decoded.utf8(), maximumOpenElements);
    if (!document)
        return {};

    // The href as the attribute holds it: the tree's memory lasts until the next parse on this thread.
    struct Found
    {
        QByteArrayView href;
        QString innerText;
    };
    std::vector<Found> found;
    std::string textBuffer;
    QString baseHref;
    bool haveBase = false;
    html::walk(
        document,
        [&](Node node) {
            const Tag tag = node.tag();
            if (tag == Tag::Text || tag == Tag::Comment)
                return false;
            if (!node.isHtml())
                return true;
            // A template's content belongs to no document until a script stamps it out.
            if (tag == Tag::Template)
                return false;
            if (tag == Tag::A || tag == Tag::Area) {
                if (const std::optional<QByteArrayView> href = node.attribute("href"))
                    found.push_back({*href, innerText(node, textBuffer)});
            } else if (tag == Tag::Base && !haveBase) {
                if (const std::optional<QByteArrayView> href = node.attribute("href")) {
                    haveBase = true;
                    baseHref = QString::fromUtf8(*href);
                }
            }
            return true;
        },
        [](Node, bool) {});
    // The first <base href> counts wherever it stands; it resolves against the page's own address, and a
    // base that is no http(s) address is ignored.
    const QByteArray& queryEncoding = decoded.queryEncoding();
    const HrefResolver resolver =
        haveBase ? HrefResolver(address, queryEncoding, baseHref) : HrefResolver(address, queryEncoding);
    LinkList links;
    links.reserve(qsizetype(found.size()));
    for (Found& link : found)
        links.append({resolver.resolve(link.href), std::move(link.innerText)});

    // Reuse pays for pages of a usual size; after an outsized one the pools go back instead of staying
    // at its size for as long as the thread lives.
    if (decoded.utf8().size() > 2 * 1024 * 1024) {
        std::vector<Found>().swap(found);
        html::releaseThreadParser();
    }
    return links;
}

} // namespace kestrova
