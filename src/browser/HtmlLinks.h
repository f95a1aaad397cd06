#pragma once

#include "browser/PageOutline.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <memory>

namespace kestrova {

// One entry of a document's links, as a browser's document.links reports it.
struct Link
{
    QString href;           // absolute address, or the attribute as written when it is no valid address
    QString innerText;      // visible text, white space collapsed and trimmed
    bool inHeading = false; // an ancestor is h1 to h6

    friend bool operator==(const Link&, const Link&) = default;
};

using LinkList = QList<Link>;
// A loaded document is never changed once built; readers hold it for as long as they need it.
using LinkDocument = std::shared_ptr<const LinkList>;

// The encoding label that decides how a page is read: its byte-order mark's, else the charset of its
// Content-Type header when that names an encoding, else a <meta> in its first 1024 bytes; empty for none.
QByteArray declaredCharset(QByteArrayView page, QByteArrayView contentType = {});

// How deep a page may nest its elements. A page that goes deeper is cut at that point (its links up to
// there stay); real pages stay within a few hundred.
inline constexpr std::size_t maximumOpenElements = 2048;

// The address a link with this href gets on a page at `base`, as a browser's href getter gives it (UTF-8
// query, no <base>); an href that does not parse comes back as written.
QString ResolveHref(const QString& href, const QUrl& base);

// A link's text is cut at this many bytes of UTF-8, between two characters: no real title gets near it.
inline constexpr qsizetype maximumLinkTextBytes = 4096;

// What a page's link texts may take together, in bytes of UTF-8 (each element walked for them counts as
// one byte too). Links nested in each other would otherwise each hold the rest of the page: a page over
// it keeps its links, their texts cut or empty.
constexpr qsizetype linkTextBudget(qsizetype pageBytes)
{
    return 4 * pageBytes + 64 * 1024;
}

// Parses a page as an HTML5 browser does and returns every A and AREA element with an href, in
// document order (none when the parser made no document of the page). address is the page's final address (after
// redirects), against which hrefs and any <base href> resolve. contentType is the HTTP Content-Type header, if any;
// pages that declare no charset are read as UTF-8.
LinkList extractLinks(QByteArrayView page, const QUrl& address, QByteArrayView contentType = {});

// A page as one parse gives it: its links, as extractLinks lists them, and its outline.
struct ParsedPage
{
    LinkList links;
    PageOutline outline;
    // False when the parser made no document of the page: then there are no links and no outline, and a
    // browser reports the load as failed instead of showing an empty page.
    bool parsed = false;
};

// A loaded page as a browser holds it, never changed once built.
using PageDocument = std::shared_ptr<const ParsedPage>;

// The same parse as extractLinks, keeping the page's outline too; parsed says whether the parser made a
// document of the page at all. maximumElements is the outline's element cap (a test gives a small one).
ParsedPage parsePage(QByteArrayView page, const QUrl& address, QByteArrayView contentType = {},
                     int maximumElements = PageOutline::defaultMaximumElements);

// The same parse of a page a browser has already decoded and gives back as UTF-8 (its DOM serialized),
// whose own encoding was `charset` (document.characterSet): its links' queries are sent in that encoding.
ParsedPage parseDecodedPage(QByteArrayView utf8, const QUrl& address, QByteArrayView charset,
                            int maximumElements = PageOutline::defaultMaximumElements);

} // namespace kestrova
