#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace kestrova {

// Raised by every browser read or navigation that fails; callers decide whether to drop or report it.
class BrowserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Why a load failed, as a browser tells it before it reports the load complete.
struct NavigateFailure
{
    enum class Kind {
        HttpStatus,       // the server answered with an error status (httpStatus)
        Refused,          // connection refused, reset or the host unreachable
        HostNotFound,     // the name did not resolve
        Certificate,      // TLS failed: the certificate is not trusted
        Timeout,          // the page did not arrive within the deadline
        TooLarge,         // the page is over the size cap, or holds more elements than a browser keeps
        NotWebPage,       // the answer is not HTML, or the address is not one the browser loads
        TooManyRedirects, // a redirect chain too long, or a loop
        Unparsable,       // the page arrived but the parser could not make a document of it
        Other,
    };
    Kind kind = Kind::Other;
    int httpStatus = 0; // for HttpStatus
    QString detail;     // the network layer's own words, for the curious
    // Where a redirect the browser would not follow (from https down to http) led; empty for any other
    // failure. Some engines answer with such a redirect to their check.
    QString refusedRedirect{};
};

// Every navigation gets its own number, counting from 1; 0 names none.
using NavigationId = quint64;

// Everything the finder needs of a web browser, nothing more. Reads always go to the document that is
// current at the moment of the call, so a caller that outlives a page sees the next one.
//
// Each navigation reports, from the event loop and never from inside Navigate, DownloadBegin, then
// NavigateError if it failed, then DownloadComplete, each with the navigation's number. A navigation
// abandoned by a newer one reports its DownloadComplete before the newer one's DownloadBegin.
class WebBrowser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading and returns at once with the navigation's number; a new navigation abandons the one
    // under way. Throws BrowserError when it cannot start (no number is used then).
    virtual NavigationId Navigate(const QString& address) = 0;
    // The same, as a browser follows a link: the referrer is sent as the page the link was on.
    virtual NavigationId NavigateFrom(const QString& address, const QString& referrer)
    {
        Q_UNUSED(referrer);
        return Navigate(address);
    }
    // The navigation the current document came from; 0 while there is none.
    virtual NavigationId documentNavigation() const = 0;
    // True from Navigate until that navigation's DownloadComplete has been reported.
    virtual bool Busy() const = 0;
    // The address of the current document after redirects; empty while there is none.
    virtual QString LocationURL() const = 0;
    // Changes whenever the browser starts over without the cookies it had (a new browser process, another
    // browser chosen), so whoever set cookies up by a visit knows to visit again.
    virtual quint64 cookieGeneration() const { return 0; }

    // The links of the current document (every A and AREA with an href, in document order).
    // Each throws BrowserError when there is no document or the index is past its end.
    virtual int linkCount() const = 0;
    virtual QString href(int index) const = 0;
    virtual QString innerText(int index) const = 0;
    // Whether the link stands inside a heading (h1 to h6), as its ancestors in the DOM show. A browser
    // that cannot tell says no.
    virtual bool inHeading(int index) const
    {
        Q_UNUSED(index);
        return false;
    }

    // What the current document holds beyond its links, for telling one kind of page from another. A
    // selector is one or more compound selectors (a tag name, #id, .class, or several of them run together,
    // such as li.b_no) joined by blanks, each matching a descendant of the one before, as in CSS. Each
    // throws BrowserError when there is no document, or for an index past the matches; a browser that
    // keeps no more than the links throws for all of them.
    virtual QString documentTitle() const { throw BrowserError("this browser keeps no page outline"); }
    virtual int elementCount(const QString& selector) const
    {
        Q_UNUSED(selector);
        throw BrowserError("this browser keeps no page outline");
    }
    // The text content of a match, white space collapsed and trimmed.
    virtual QString elementText(const QString& selector, int index) const
    {
        Q_UNUSED(selector);
        Q_UNUSED(index);
        throw BrowserError("this browser keeps no page outline");
    }
    // An attribute of a match; empty when the element does not have it.
    virtual QString elementAttribute(const QString& selector, int index, const QString& name) const
    {
        Q_UNUSED(selector);
        Q_UNUSED(index);
        Q_UNUSED(name);
        throw BrowserError("this browser keeps no page outline");
    }
    // The attribute `name` of every match of `selector` that stands inside the scopeIndex-th match of
    // `scope`, in document order (empty for a match without it): what belongs to one item of a list.
    virtual QStringList elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                const QString& name) const
    {
        Q_UNUSED(scope);
        Q_UNUSED(scopeIndex);
        Q_UNUSED(selector);
        Q_UNUSED(name);
        throw BrowserError("this browser keeps no page outline");
    }

    // For each match of `scope`, in document order, the matches of `selector` inside it, each as the values of
    // the attributes `names` in the order asked (empty for one it lacks): every item of a list with what it
    // holds, in one read that costs one pass over the page. A match inside two nested matches of scope
    // belongs to the inner one. A browser that has no faster way reads it match by match, through
    // elementAttributesWithin, and gives a match to every match of scope around it.
    using ScopedAttributes = QList<QList<QStringList>>;
    virtual ScopedAttributes scopedAttributes(const QString& scope, const QString& selector,
                                              const QStringList& names) const
    {
        ScopedAttributes items;
        for (int item = 0, count = elementCount(scope); item < count; ++item) {
            QList<QStringList> elements;
            for (qsizetype n = 0; n < names.size(); ++n) {
                const QStringList values = elementAttributesWithin(scope, item, selector, names.at(n));
                elements.resize(std::max(elements.size(), values.size()), QStringList(names.size()));
                for (qsizetype e = 0; e < values.size(); ++e)
                    elements[e][n] = values.at(e);
            }
            items.append(elements);
        }
        return items;
    }

signals:
    // The number comes last in each, so a receiver that needs only the first arguments can take only those.
    void DownloadBegin(kestrova::NavigationId navigation);
    // A load failed, and why; DownloadComplete follows it as for any load. Not reported for a navigation
    // that was abandoned.
    void NavigateError(const QString& address, const kestrova::NavigateFailure& failure,
                       kestrova::NavigationId navigation);
    // A load finished, failed or was abandoned; a failed load leaves a document with no links. An abandoned
    // one leaves the document as it was (documentNavigation() still names an older navigation).
    void DownloadComplete(kestrova::NavigationId navigation);
    // A request to open a new window; a receiver refuses it by setting cancel to true.
    void NewWindow2(bool& cancel);
};

} // namespace kestrova

Q_DECLARE_METATYPE(kestrova::NavigateFailure)
