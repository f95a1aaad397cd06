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

namespace {

bool isHeading(Tag tag)
{
    return tag == Tag::H1 || tag == Tag::H2 || tag == Tag::H3 || tag == Tag::H4 || tag == Tag::H5 || tag == Tag::H6;
}

} // namespace

LinkList extractLinks(QByteArrayView page, const QUrl& address, QByteArrayView contentType)
{
    return parsePage(page, address, contentType).links;
}

QString ResolveHref(const QString& href, const QUrl& base)
{
    return HrefResolver(base, {}).resolve(href.toUtf8());
}

namespace {

ParsedPage parseUtf8(QByteArrayView utf8, qsizetype pageSize, const QUrl& address, const QByteArray& queryEncoding,
                     int maximumElements)
{
    const Node document = html::parseDocument(utf8, maximumOpenElements);
    if (!document)
        return {}; // not parsed
    // The outline is built in the same walk as the links: every element, foreign ones too, and the text.
    PageOutline::Builder outline{std::size_t(utf8.size()), maximumElements};
    std::vector<PageOutline::Attribute> attributes;
    const auto isElement = [](Tag tag) { return tag != Tag::Text && tag != Tag::Comment && tag != Tag::Doctype; };

    // The href as the attribute holds it: the tree's memory lasts until the next parse on this thread.
    struct Found
    {
        QByteArrayView href;
        QString innerText;
        bool inHeading;
    };
    std::vector<Found> found;
    std::string textBuffer;
    TextBudget textBudget(maximumLinkTextBytes, linkTextBudget(pageSize));
    QString baseHref;
    bool haveBase = false;
    int openHeadings = 0;
    html::walk(
        document,
        [&](Node node) {
            const Tag tag = node.tag();
            if (tag == Tag::Text)
                outline.text(node.text());
            if (!isElement(tag))
                return false;
            attributes.clear();
            node.forEachAttribute([&](QByteArrayView name, QByteArrayView value) {
                attributes.push_back({name, value});
            });
            outline.openElement(node.tagName(), attributes, !node.isHtml());
            if (!node.isHtml())
                return true;
            // A template's content belongs to no document until a script stamps it out.
            if (tag == Tag::Template)
                return false;
            if (tag == Tag::A || tag == Tag::Area) {
                if (const std::optional<QByteArrayView> href = node.attribute("href"))
                    found.push_back({*href, innerText(node, textBuffer, textBudget), openHeadings > 0});
            } else if (tag == Tag::Base && !haveBase) {
                if (const std::optional<QByteArrayView> href = node.attribute("href")) {
                    haveBase = true;
                    baseHref = QString::fromUtf8(*href);
                }
            } else if (isHeading(tag)) {
                ++openHeadings;
            }
            return true;
        },
        [&](Node node, bool entered) {
            if (isElement(node.tag()))
                outline.closeElement();
            if (openHeadings > 0 && entered && node.isHtml() && isHeading(node.tag()))
                --openHeadings;
        });
    // The first <base href> counts wherever it stands; it resolves against the page's own address, and a
    // base that is no http(s) address is ignored.
    const HrefResolver resolver =
        haveBase ? HrefResolver(address, queryEncoding, baseHref) : HrefResolver(address, queryEncoding);
    LinkList links;
    links.reserve(qsizetype(found.size()));
    for (Found& link : found)
        links.append({resolver.resolve(link.href), std::move(link.innerText), link.inHeading});

    // Reuse pays for pages of a usual size; after an outsized one the pools go back instead of staying
    // at its size for as long as the thread lives.
    if (utf8.size() > 2 * 1024 * 1024) {
        std::vector<Found>().swap(found);
        html::releaseThreadParser();
    }
    return {std::move(links), outline.finish(), true};
}

} // namespace

ParsedPage parsePage(QByteArrayView page, const QUrl& address, QByteArrayView contentType, int maximumElements)
{
    const DecodedPage decoded(page, contentType);
    return parseUtf8(decoded.utf8(), page.size(), address, decoded.queryEncoding(), maximumElements);
}

ParsedPage parseDecodedPage(QByteArrayView utf8, const QUrl& address, QByteArrayView charset, int maximumElements)
{
    // The encoding's name as a Content-Type would give it, read the way a served page's is.
    const DecodedPage encoding({}, QByteArray("text/html; charset=") + charset.toByteArray());
    return parseUtf8(utf8, utf8.size(), address, encoding.queryEncoding(), maximumElements);
}

} // namespace kestrova
