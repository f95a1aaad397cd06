#include "browser/NetworkBrowser.h"

#include <QFuture>
#include <QHostAddress>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <string>
#include <utility>

namespace kestrova {

namespace {

// The engine serves plain clients a degraded page; these are the headers of a desktop browser.
constexpr char userAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36";
constexpr char acceptHeader[] = "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8";
constexpr char acceptLanguage[] = "zh-CN,zh;q=0.9";
// A person's browser follows a few redirects; a loop between the engine's hosts ends here as a failure.
constexpr int maximumRedirects = 5;

// Asks the operating system's proxy settings for every request of this browser alone, leaving the
// application-wide default untouched. This machine's own loopback is never proxied, as in the common
// browsers: a proxy elsewhere cannot reach it, and asking the system (WPAD on Windows) would only cost time.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
            return {QNetworkProxy::NoProxy};
        return systemProxyForQuery(query);
    }
};

const PageDocument& emptyDocument()
{
    static const PageDocument empty = std::make_shared<const ParsedPage>();
    return empty;
}

bool isHtml(const QString& contentType)
{
    // No type at all is sniffed as HTML by browsers too.
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    return type.isEmpty() || type == u"text/html" || type == u"application/xhtml+xml";
}

NavigateFailure failure(NavigateFailure::Kind kind, const QString& detail = {}, int httpStatus = 0)
{
    return {kind, httpStatus, detail};
}

// What a reply's error means to someone waiting for a page.
NavigateFailure::Kind kindOf(QNetworkReply::NetworkError error)
{
    using Kind = NavigateFailure::Kind;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return Kind::Refused;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return Kind::HostNotFound;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::Certificate;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::Timeout;
    case QNetworkReply::TooManyRedirectsError:
        return Kind::TooManyRedirects;
    case QNetworkReply::ProtocolUnknownError:
        return Kind::NotWebPage;
    default:
        return Kind::Other;
    }
}

} // namespace

NetworkBrowser::NetworkBrowser(QObject* parent) : WebBrowser(parent)
{
    setPageParser({});
    m_network.setProxyFactory(new SystemProxyFactory);
    // In memory only, for the life of the process.
    m_network.setCookieJar(new QNetworkCookieJar(&m_network));
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(failure(NavigateFailure::Kind::Timeout,
                     QStringLiteral("no answer within %1 s").arg(m_transferTimeout.count() / 1000.0)));
    });
}

NetworkBrowser::~NetworkBrowser()
{
    dropReply();
    // A parse under way finishes before the members it reports to are gone; its result is dropped.
    m_parsers.clear();
    m_parsers.waitForDone();
}

void NetworkBrowser::setPageParser(PageParser parser)
{
    if (!parser)
        parser = [](QByteArrayView page, const QUrl& address, QByteArrayView contentType) {
            return parsePage(page, address, contentType);
        };
    m_pageParser = std::move(parser);
}

NavigationId NetworkBrowser::Navigate(const QString& address)
{
    return NavigateFrom(address, {});
}

NavigationId NetworkBrowser::NavigateFrom(const QString& address, const QString& referrer)
{
    if (m_busy) {
        // Abandoned: its completion goes out before the new navigation begins, and its document, should it
        // still arrive, is dropped.
        dropReply();
        m_deadline.stop();
        m_notices.complete(m_navigation);
    }
    const NavigationId navigation = ++m_navigation;
    m_busy = true;
    m_notices.begin(navigation);

    const QUrl url(address.trimmed());
    m_requested = url;
    const QString scheme = url.scheme();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
        startRequest(url, referrer);
        return navigation;
    }
    // "about:blank" is an empty document like any loaded page; any other scheme is never opened and ends
    // as a failed load, which also has no links.
    const bool blank = url == QUrl(QStringLiteral("about:blank"));
    QMetaObject::invokeMethod(
        this,
        [this, navigation, url, blank] {
            if (navigation != m_navigation || !m_busy)
                return;
            if (blank)
                finish(navigation, emptyDocument(), url);
            else
                reportFailure(
                    navigation, url,
                    failure(NavigateFailure::Kind::NotWebPage, QStringLiteral("not an http or https address")));
        },
        Qt::QueuedConnection);
    return navigation;
}

void NetworkBrowser::startRequest(const QUrl& url, const QString& referrer)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(userAgent));
    request.setRawHeader("Accept", acceptHeader);
    request.setRawHeader("Accept-Language", acceptLanguage);
    // Never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    // Only an http(s) page is ever named as where a link was followed from, and never to a less safe scheme.
    const QUrl from(referrer);
    if (from.isValid() && (from.scheme() == u"https" || from.scheme() == u"http") &&
        !(from.scheme() == u"https" && url.scheme() == u"http"))
        request.setRawHeader("Referer", from.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toUtf8());

    m_body.clear();
    m_answerChecked = false;
    m_reply = m_network.get(request);
    // The head decides before any of the body is waited for.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &NetworkBrowser::checkHead);
    connect(m_reply, &QNetworkReply::readyRead, this, &NetworkBrowser::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &NetworkBrowser::replyFinished);
    m_deadline.start(m_transferTimeout);
}

bool NetworkBrowser::checkHead()
{
    if (m_answerChecked)
        return true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect's head is followed, not judged; the answer at its end is.
    if (status >= 300 && status < 400)
        return true;
    m_answerChecked = true;
    // An error status is the answer, whatever its body does: the reply is released before Qt gets to fail
    // it at the body's end, so it is failed once, as cancelled.
    if (status >= 400) {
        fail(failure(NavigateFailure::Kind::HttpStatus,
                     m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), status));
        return false;
    }
    // A body that is no web page is not downloaded either.
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (status > 0 && !isHtml(type)) {
        fail(failure(NavigateFailure::Kind::NotWebPage, type));
        return false;
    }
    return true;
}

void NetworkBrowser::readBody()
{
    if (!checkHead())
        return;
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const bool compressed = !m_reply->rawHeader("Content-Encoding").isEmpty();
    if (!compressed && declared.isValid() && declared.toLongLong() > maximumPageSize) {
        fail(failure(NavigateFailure::Kind::TooLarge,
                     QStringLiteral("%1 bytes declared, %2 allowed").arg(declared.toLongLong()).arg(maximumPageSize)));
        return;
    }
    // The reply hands out decompressed bytes, so this caps the page as it will be parsed.
    m_body += m_reply->read(maximumPageSize + 1 - m_body.size());
    if (m_body.size() > maximumPageSize)
        fail(failure(NavigateFailure::Kind::TooLarge, QStringLiteral("over %1 bytes").arg(maximumPageSize)));
}

void NetworkBrowser::replyFinished()
{
    QNetworkReply* reply = m_reply;
    if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); status >= 400) {
        fail(failure(NavigateFailure::Kind::HttpStatus,
                     reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), status));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failFromReply();
        return;
    }
    readBody();
    if (m_reply != reply)
        return; // failed on its status, its type or its size
    const QUrl address = reply->url();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const QByteArray page = std::exchange(m_body, {});
    // The deadline keeps running through the parse: a pathological page fails in time instead of
    // holding the run (its late result is then dropped like any stale one).
    dropReply();

    const NavigationId navigation = m_navigation;
    emit pageReceived(address);
    // Parsed off the UI thread; the navigation completes when the parse is done, and only if no newer
    // navigation has started and the deadline has not passed meanwhile.
    QtConcurrent::run(&m_parsers, [parser = m_pageParser, page, address, contentType] {
        return std::make_shared<const ParsedPage>(parser(page, address, contentType));
    }).then(this, [this, navigation, address](PageDocument parsed) {
        const bool current = navigation == m_navigation && m_busy;
        emit pageParsed(address, current && parsed->parsed);
        if (current && !parsed->parsed) {
            // A page the parser makes nothing of is a failure, not an empty page.
            reportFailure(
                navigation, address,
                failure(NavigateFailure::Kind::Unparsable, QStringLiteral("the parser made no document of it")));
            return;
        }
        if (current && parsed->outline.overElementCap()) {
            // Read only up to the cap it would list some of its results and not say so.
            reportFailure(navigation, address, failure(NavigateFailure::Kind::TooLarge, tooManyElementsDetail()));
            return;
        }
        finish(navigation, std::move(parsed), address);
    });
}

void NetworkBrowser::failFromReply()
{
    // Read what went wrong before the reply is released.
    const QNetworkReply::NetworkError error = m_reply->error();
    NavigateFailure why = failure(kindOf(error), m_reply->errorString());
    if (error == QNetworkReply::InsecureRedirectError) {
        // Where it led is the answer's own word: some engines send their check this way.
        QUrl target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isEmpty())
            target = QUrl::fromEncoded(m_reply->rawHeader("Location"));
        if (!target.isEmpty())
            why.refusedRedirect = m_reply->url().resolved(target).toString(QUrl::FullyEncoded);
    }
    fail(why);
}

void NetworkBrowser::fail(const NavigateFailure& why)
{
    const QUrl address = m_reply ? m_reply->url() : m_requested;
    dropReply();
    reportFailure(m_navigation, address, why);
}

void NetworkBrowser::reportFailure(NavigationId navigation, const QUrl& address, const NavigateFailure& why)
{
    // What is still waiting goes first; a receiver of it may already have moved on to a newer navigation.
    m_notices.deliver();
    if (navigation != m_navigation || !m_busy)
        return;
    m_deadline.stop();
    emit NavigateError(address.toString(), why, navigation);
    finish(navigation, emptyDocument(), address);
}

void NetworkBrowser::finish(NavigationId navigation, PageDocument document, const QUrl& address)
{
    m_notices.deliver();
    if (navigation != m_navigation || !m_busy)
        return; // abandoned, and already reported
    m_deadline.stop();
    m_document = std::move(document);
    m_documentAddress = address;
    m_documentNavigation = navigation;
    m_busy = false;
    emit DownloadComplete(navigation);
}

void NetworkBrowser::dropReply()
{
    m_body.clear();
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->disconnect(this);
    // Deleting a reply stops its transfer. It is not aborted: Qt may already have queued its own failure
    // of it (an error status whose body is in), and a reply failed twice makes Qt warn.
    reply->deleteLater();
}

bool NetworkBrowser::requestNewWindow()
{
    bool cancel = false;
    emit NewWindow2(cancel);
    return cancel;
}

const LinkList& NetworkBrowser::currentLinks(int index) const
{
    if (!m_document)
        throw BrowserError("no document is loaded");
    if (index < 0 || index >= m_document->links.size())
        throw BrowserError("link index " + std::to_string(index) + " is outside the document's " +
                           std::to_string(m_document->links.size()) + " links");
    return m_document->links;
}

int NetworkBrowser::linkCount() const
{
    if (!m_document)
        throw BrowserError("no document is loaded");
    return int(m_document->links.size());
}

QString NetworkBrowser::href(int index) const
{
    return currentLinks(index).at(index).href;
}

QString NetworkBrowser::innerText(int index) const
{
    return currentLinks(index).at(index).innerText;
}

bool NetworkBrowser::inHeading(int index) const
{
    return currentLinks(index).at(index).inHeading;
}

// The page-outline reads, like the link reads, go to the document current at the moment of the call.
QString NetworkBrowser::documentTitle() const
{
    return m_outlineReads.documentTitle(m_document);
}

int NetworkBrowser::elementCount(const QString& selector) const
{
    return m_outlineReads.elementCount(m_document, selector);
}

QString NetworkBrowser::elementText(const QString& selector, int index) const
{
    return m_outlineReads.elementText(m_document, selector, index);
}

QString NetworkBrowser::elementAttribute(const QString& selector, int index, const QString& name) const
{
    return m_outlineReads.elementAttribute(m_document, selector, index, name);
}

QStringList NetworkBrowser::elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                    const QString& name) const
{
    return m_outlineReads.elementAttributesWithin(m_document, scope, scopeIndex, selector, name);
}

WebBrowser::ScopedAttributes NetworkBrowser::scopedAttributes(const QString& scope, const QString& selector,
                                                              const QStringList& names) const
{
    return m_outlineReads.scopedAttributes(m_document, scope, selector, names);
}

} // namespace kestrova
