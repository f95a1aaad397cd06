#include "browser/ChromiumBrowser.h"

#include "browser/BrowserTexts.h"
#include "browser/ChromiumFailures.h"
#include "browser/ChromiumFinder.h"
#include "browser/DocumentReads.h"

#include <QDir>
#include <QFuture>
#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// The browser adds the weights itself: this goes out as "zh-CN,zh;q=0.9".
constexpr char acceptLanguage[] = "zh-CN,zh";

const PageDocument& emptyDocument()
{
    static const PageDocument empty = std::make_shared<const ParsedPage>();
    return empty;
}

NavigateFailure failure(NavigateFailure::Kind kind, const QString& detail = {}, int httpStatus = 0)
{
    return {kind, httpStatus, detail};
}

bool isHtml(const QString& contentType)
{
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    return type.isEmpty() || type == u"text/html" || type == u"application/xhtml+xml";
}

QString header(const QJsonArray& headers, const QString& name)
{
    for (const QJsonValue& entry : headers) {
        const QJsonObject object = entry.toObject();
        if (object.value(u"name"_s).toString().compare(name, Qt::CaseInsensitive) == 0)
            return object.value(u"value"_s).toString();
    }
    return {};
}

// Two spellings of one address, as the browser and QUrl each write it.
bool sameAddress(const QString& seen, const QUrl& asked)
{
    return QUrl(seen).adjusted(QUrl::RemoveFragment) == asked.adjusted(QUrl::RemoveFragment);
}

// The document as the scripts left it, with what the reading needs besides.
constexpr auto documentExpression = R"((() => ({
    html: document.documentElement ? document.documentElement.outerHTML : "",
    doctype: document.doctype ? document.doctype.name : "",
    charset: document.characterSet,
    url: location.href
}))())";

} // namespace

ChromiumBrowser::ChromiumBrowser(QObject* parent) : WebBrowser(parent), m_devtools(m_pipe)
{
    m_parsers.setMaxThreadCount(1);
    connect(&m_devtools, &DevToolsSession::event, this, &ChromiumBrowser::onEvent);
    connect(&m_pipe, &DevToolsPipe::closed, this, &ChromiumBrowser::lost);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        failLoad(failure(NavigateFailure::Kind::Timeout,
                         u"no answer within %1 s"_s.arg(double(m_transferTimeout.count()) / 1000.0)));
    });
    m_quiet.setSingleShot(true);
    m_settleLimit.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &ChromiumBrowser::takeDocument);
    connect(&m_settleLimit, &QTimer::timeout, this, &ChromiumBrowser::takeDocument);
    m_idle.setSingleShot(true);
    m_idle.setInterval(defaultIdleTimeout);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_busy)
            closeBrowser();
    });
}

ChromiumBrowser::~ChromiumBrowser()
{
    m_parsers.clear();
    m_parsers.waitForDone();
    m_pipe.disconnect(this);
    m_devtools.disconnect(this);
    closeBrowser();
}

void ChromiumBrowser::setIdleTimeout(std::chrono::milliseconds timeout)
{
    m_idle.setInterval(timeout);
}

NavigationId ChromiumBrowser::Navigate(const QString& address)
{
    return NavigateFrom(address, {});
}

NavigationId ChromiumBrowser::NavigateFrom(const QString& address, const QString& referrer)
{
    if (m_busy) {
        // Abandoned: its completion goes out before the new navigation begins.
        m_deadline.stop();
        m_quiet.stop();
        m_settleLimit.stop();
        m_busy = false;
        post({Notice::Kind::Complete, m_navigation});
    }
    m_idle.stop();
    const NavigationId navigation = ++m_navigation;
    m_busy = true;
    m_loadStarted = false;
    ++m_load;
    post({Notice::Kind::Begin, navigation});

    const QUrl url(address.trimmed());
    m_requested = url;
    m_referrer = referrer;
    const QString scheme = url.scheme();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
        m_deadline.start(m_transferTimeout);
        QMetaObject::invokeMethod(
            this,
            [this, navigation] {
                if (navigation != m_navigation || !m_busy)
                    return;
                if (m_phase == Phase::Stopped)
                    startBrowser();
                else if (m_phase == Phase::Ready && !m_loadStarted)
                    beginLoad();
            },
            Qt::QueuedConnection);
        return navigation;
    }
    const bool blank = url == QUrl(u"about:blank"_s);
    // The page shown so far stops running its scripts.
    if (blank && m_phase == Phase::Ready)
        pageCommand(u"Page.navigate"_s, {{u"url"_s, u"about:blank"_s}});
    QMetaObject::invokeMethod(
        this,
        [this, navigation, url, blank] {
            if (navigation != m_navigation || !m_busy)
                return;
            if (blank)
                finish(navigation, emptyDocument(), url);
            else
                failLoad(failure(NavigateFailure::Kind::NotWebPage, u"not an http or https address"_s));
        },
        Qt::QueuedConnection);
    return navigation;
}

void ChromiumBrowser::startBrowser()
{
    const ChromiumInstall install = FindChromium();
    if (!install.usable()) {
        failStart(install.unavailable);
        return;
    }
    m_profile = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/kestrova-chromium-XXXXXX"_s);
    if (!m_profile->isValid()) {
        failStart(BrowserTexts::chromiumFailedToStart(m_profile->errorString()));
        return;
    }
    if (!m_pipe.start(install.program, ChromiumArguments(m_profile->path(), install.noSandbox))) {
        failStart(BrowserTexts::chromiumFailedToStart(m_pipe.errorText()));
        return;
    }
    m_phase = Phase::Starting;
    m_devtools.command(u"Browser.getVersion"_s, {}, {}, [this](const QJsonObject& result, const QString& error) {
        if (!error.isEmpty()) {
            failStart(BrowserTexts::chromiumFailedToStart(error));
            return;
        }
        // It is that Chrome, and claims nothing else.
        m_userAgent = result.value(u"userAgent"_s).toString().replace(u"HeadlessChrome/"_s, u"Chrome/"_s);
        setUpPage();
    });
}

void ChromiumBrowser::setUpPage()
{
    const auto refused = [this](const QString& error) {
        if (!error.isEmpty() && m_phase == Phase::Starting)
            failStart(BrowserTexts::chromiumFailedToStart(error));
        return !error.isEmpty();
    };
    m_devtools.command(u"Target.setDiscoverTargets"_s, {{u"discover"_s, true}});
    m_devtools.command(u"Browser.setDownloadBehavior"_s, {{u"behavior"_s, u"deny"_s}});
    m_devtools.command(
        u"Target.createTarget"_s, {{u"url"_s, u"about:blank"_s}}, {},
        [this, refused](const QJsonObject& created, const QString& error) {
            if (refused(error))
                return;
            m_targetId = created.value(u"targetId"_s).toString();
            m_devtools.command(
                u"Target.attachToTarget"_s, {{u"targetId"_s, m_targetId}, {u"flatten"_s, true}}, {},
                [this, refused](const QJsonObject& attached, const QString& error) {
                    if (refused(error))
                        return;
                    m_sessionId = attached.value(u"sessionId"_s).toString();
                    const QJsonArray patterns{
                        QJsonObject{{u"urlPattern"_s, u"*"_s},
                                    {u"resourceType"_s, u"Document"_s},
                                    {u"requestStage"_s, u"Request"_s}},
                        QJsonObject{{u"urlPattern"_s, u"*"_s},
                                    {u"resourceType"_s, u"Document"_s},
                                    {u"requestStage"_s, u"Response"_s}},
                    };
                    const std::pair<QString, QJsonObject> commands[] = {
                        {u"Page.enable"_s, {}},
                        {u"Page.setLifecycleEventsEnabled"_s, {{u"enabled"_s, true}}},
                        {u"Page.setInterceptFileChooserDialog"_s, {{u"enabled"_s, true}}},
                        {u"Network.enable"_s, {}},
                        {u"Network.setUserAgentOverride"_s,
                         {{u"userAgent"_s, m_userAgent}, {u"acceptLanguage"_s, QLatin1StringView(acceptLanguage)}}},
                        {u"Fetch.enable"_s, {{u"patterns"_s, patterns}}},
                    };
                    m_setUpLeft = int(std::size(commands));
                    for (const auto& [method, params] : commands)
                        pageCommand(method, params, [this, refused](const QJsonObject&, const QString& error) {
                            if (refused(error))
                                return;
                            if (--m_setUpLeft == 0)
                                becomeReady();
                        });
                });
        });
}

void ChromiumBrowser::becomeReady()
{
    if (m_phase != Phase::Starting)
        return;
    m_phase = Phase::Ready;
    // The tab the browser opened by itself is not the finder's.
    m_devtools.command(u"Target.getTargets"_s, {}, {}, [this](const QJsonObject& result, const QString&) {
        for (const QJsonValue& target : result.value(u"targetInfos"_s).toArray()) {
            const QJsonObject info = target.toObject();
            if (info.value(u"type"_s) == u"page"_s && info.value(u"targetId"_s).toString() != m_targetId)
                m_devtools.command(u"Target.closeTarget"_s, {{u"targetId"_s, info.value(u"targetId"_s)}});
        }
    });
    if (m_busy && !m_loadStarted)
        beginLoad();
}

void ChromiumBrowser::failStart(const QString& reason)
{
    m_phase = Phase::Stopped;
    m_pipe.stop(0);
    m_devtools.abandonAll(reason);
    m_profile.reset();
    if (!m_busy)
        return;
    const NavigationId navigation = m_navigation;
    deliverNotices();
    emit startFailed(reason, navigation);
    if (navigation == m_navigation && m_busy)
        failLoad(failure(NavigateFailure::Kind::Other, reason));
}

void ChromiumBrowser::pageCommand(const QString& method, const QJsonObject& params, DevToolsSession::Reply reply)
{
    m_devtools.command(method, params, m_sessionId, std::move(reply));
}

void ChromiumBrowser::beginLoad()
{
    m_loadStarted = true;
    m_loaderId.clear();
    m_networkId.clear();
    m_lastHop = m_requested;
    m_redirects = 0;
    m_received = 0;
    m_loadEventSeen = false;
    m_committed = false;
    const quint64 load = m_load;
    QJsonObject params{{u"url"_s, m_requested.toString(QUrl::FullyEncoded)}};
    const QUrl from(m_referrer);
    if (from.isValid() && (from.scheme() == u"https" || from.scheme() == u"http") &&
        !(from.scheme() == u"https" && m_requested.scheme() == u"http"))
        params.insert(u"referrer"_s, from.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    pageCommand(u"Page.navigate"_s, params, [this, load](const QJsonObject& result, const QString& error) {
        if (load != m_load || !m_busy)
            return;
        if (!error.isEmpty()) {
            failLoad(failure(NavigateFailure::Kind::Other, error));
            return;
        }
        const QString errorText = result.value(u"errorText"_s).toString();
        if (result.value(u"isDownload"_s).toBool()) {
            failLoad(failure(NavigateFailure::Kind::NotWebPage, u"a download, not a web page"_s));
            return;
        }
        if (!errorText.isEmpty()) {
            failLoad(failure(ChromiumFailureKind(errorText), errorText));
            return;
        }
        m_loaderId = result.value(u"loaderId"_s).toString();
        m_committed = true;
        if (m_loadEventSeen)
            loadFinishedInPage();
    });
}

void ChromiumBrowser::onEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    if (method == u"Target.targetCreated"_s) {
        const QJsonObject info = params.value(u"targetInfo"_s).toObject();
        if (m_phase == Phase::Ready && info.value(u"type"_s) == u"page"_s &&
            info.value(u"targetId"_s).toString() != m_targetId) {
            m_devtools.command(u"Target.closeTarget"_s, {{u"targetId"_s, info.value(u"targetId"_s)}});
            bool cancel = true;
            emit NewWindow2(cancel);
            emit actionRefused(u"window"_s, info.value(u"url"_s).toString());
        }
        return;
    }
    if (method == u"Target.targetCrashed"_s || method == u"Target.targetDestroyed"_s) {
        if (params.value(u"targetId"_s).toString() == m_targetId && m_phase == Phase::Ready)
            lost(u"the browser's page went away"_s);
        return;
    }
    if (sessionId != m_sessionId || m_sessionId.isEmpty())
        return;
    if (method == u"Fetch.requestPaused"_s) {
        requestPaused(params);
    } else if (method == u"Page.javascriptDialogOpening"_s) {
        pageCommand(u"Page.handleJavaScriptDialog"_s, {{u"accept"_s, false}});
        emit actionRefused(u"dialog"_s, params.value(u"type"_s).toString());
    } else if (method == u"Page.fileChooserOpened"_s) {
        emit actionRefused(u"file chooser"_s, {});
    } else if (method == u"Page.downloadWillBegin"_s) {
        emit actionRefused(u"download"_s, params.value(u"url"_s).toString());
    } else if (method == u"Page.lifecycleEvent"_s) {
        if (params.value(u"name"_s) == u"load"_s && params.value(u"frameId"_s).toString() == m_targetId && loading() &&
            !m_loadEventSeen) {
            const QString loader = params.value(u"loaderId"_s).toString();
            if (m_committed && loader != m_loaderId)
                return; // the document before
            if (!m_committed && loader != m_networkId)
                return;
            m_loadEventSeen = true;
            if (m_committed)
                loadFinishedInPage();
        }
    } else if (method == u"Page.frameStoppedLoading"_s) {
        // A script's navigation, even a refused one, stops the page's own loading, and then no load event
        // comes: the document is as done as it gets.
        if (params.value(u"frameId"_s).toString() == m_targetId && loading() && m_committed && !m_loadEventSeen) {
            m_loadEventSeen = true;
            loadFinishedInPage();
        }
    } else if (method == u"Network.dataReceived"_s) {
        if (loading() && !m_networkId.isEmpty() && params.value(u"requestId"_s).toString() == m_networkId) {
            m_received += params.value(u"dataLength"_s).toInteger();
            if (m_received > maximumPageSize)
                failLoad(failure(NavigateFailure::Kind::TooLarge, u"over %1 bytes"_s.arg(maximumPageSize)));
        }
    } else if (method == u"Network.loadingFailed"_s) {
        if (loading() && !m_networkId.isEmpty() && params.value(u"requestId"_s).toString() == m_networkId &&
            !params.value(u"canceled"_s).toBool()) {
            const QString errorText = params.value(u"errorText"_s).toString();
            failLoad(failure(ChromiumFailureKind(errorText), errorText));
        }
    } else if (method == u"Network.requestWillBeSent"_s) {
        // A script still fetching is not done building the page.
        if (m_quiet.isActive())
            m_quiet.start(settleQuiet);
    } else if (method == u"Inspector.detached"_s) {
        lost(u"the browser let go of its page: "_s + params.value(u"reason"_s).toString());
    }
}

void ChromiumBrowser::requestPaused(const QJsonObject& params)
{
    const QString requestId = params.value(u"requestId"_s).toString();
    const QJsonObject request = params.value(u"request"_s).toObject();
    const QString url = request.value(u"url"_s).toString();
    const QString networkId = params.value(u"networkId"_s).toString();
    const auto proceed = [&] { pageCommand(u"Fetch.continueRequest"_s, {{u"requestId"_s, requestId}}); };
    const auto cancel = [&](const QString& reason = u"Aborted"_s) {
        pageCommand(u"Fetch.failRequest"_s, {{u"requestId"_s, requestId}, {u"errorReason"_s, reason}});
    };
    // Frames inside the page load what they load; only where the page itself goes is decided here.
    if (params.value(u"frameId"_s).toString() != m_targetId) {
        proceed();
        return;
    }
    const bool ours =
        loading() && (m_networkId.isEmpty() ? sameAddress(url, m_requested) && !m_committed : networkId == m_networkId);
    // A network error goes on as it is, so the load's failure names the browser's own error.
    if (params.contains(u"responseErrorReason"_s)) {
        proceed();
        return;
    }
    if (!params.contains(u"responseStatusCode"_s)) {
        if (!ours) {
            cancel();
            emit actionRefused(u"navigation"_s, url);
            return;
        }
        if (m_networkId.isEmpty())
            m_networkId = networkId;
        m_lastHop = QUrl(url);
        proceed();
        return;
    }
    if (!ours) {
        cancel();
        return;
    }
    const int status = params.value(u"responseStatusCode"_s).toInt();
    const QJsonArray headers = params.value(u"responseHeaders"_s).toArray();
    if (status >= 300 && status < 400 && !header(headers, u"Location"_s).isEmpty()) {
        const QUrl target = m_lastHop.resolved(QUrl(header(headers, u"Location"_s)));
        if (++m_redirects > maximumRedirects) {
            cancel();
            failLoad(
                failure(NavigateFailure::Kind::TooManyRedirects, u"more than %1 redirects"_s.arg(maximumRedirects)));
            return;
        }
        if (m_lastHop.scheme() == u"https" && target.scheme() == u"http") {
            // Never from https down to http; where it led is the answer's own word.
            cancel();
            NavigateFailure why = failure(NavigateFailure::Kind::Other, u"a redirect from https to http"_s);
            why.refusedRedirect = target.toString(QUrl::FullyEncoded);
            failLoad(why);
            return;
        }
        proceed();
        return;
    }
    if (status >= 400) {
        cancel();
        failLoad(failure(NavigateFailure::Kind::HttpStatus, params.value(u"responseStatusText"_s).toString(), status));
        return;
    }
    const QString type = header(headers, u"Content-Type"_s);
    if (!isHtml(type)) {
        cancel();
        failLoad(failure(NavigateFailure::Kind::NotWebPage, type));
        return;
    }
    const QString length = header(headers, u"Content-Length"_s);
    if (header(headers, u"Content-Encoding"_s).isEmpty() && length.toLongLong() > maximumPageSize) {
        cancel();
        failLoad(failure(NavigateFailure::Kind::TooLarge,
                         u"%1 bytes declared, %2 allowed"_s.arg(length.toLongLong()).arg(maximumPageSize)));
        return;
    }
    proceed();
}

void ChromiumBrowser::loadFinishedInPage()
{
    m_quiet.start(settleQuiet);
    m_settleLimit.start(settleLimit);
}

void ChromiumBrowser::takeDocument()
{
    m_quiet.stop();
    m_settleLimit.stop();
    if (!loading())
        return;
    const quint64 load = m_load;
    const NavigationId navigation = m_navigation;
    pageCommand(
        u"Runtime.evaluate"_s, {{u"expression"_s, QLatin1StringView(documentExpression)}, {u"returnByValue"_s, true}},
        [this, load, navigation](const QJsonObject& result, const QString& error) {
            if (load != m_load || !m_busy)
                return;
            const QJsonObject value = result.value(u"result"_s).toObject().value(u"value"_s).toObject();
            if (!error.isEmpty() || value.isEmpty()) {
                failLoad(failure(NavigateFailure::Kind::Unparsable,
                                 error.isEmpty() ? u"the page gave no document"_s : error));
                return;
            }
            QByteArray page = value.value(u"html"_s).toString().toUtf8();
            if (page.size() > maximumPageSize) {
                failLoad(failure(NavigateFailure::Kind::TooLarge, u"over %1 bytes"_s.arg(maximumPageSize)));
                return;
            }
            if (!value.value(u"doctype"_s).toString().isEmpty())
                page.prepend("<!DOCTYPE " + value.value(u"doctype"_s).toString().toUtf8() + '>');
            const QUrl address(value.value(u"url"_s).toString());
            const QByteArray charset = value.value(u"charset"_s).toString().toLatin1();
            // Read off the UI thread, as the light browser reads its pages.
            QtConcurrent::run(&m_parsers, [page, address, charset] {
                return std::make_shared<const ParsedPage>(parseDecodedPage(page, address, charset));
            }).then(this, [this, load, navigation, address](PageDocument parsed) {
                if (load != m_load || !m_busy)
                    return;
                if (!parsed->parsed) {
                    failLoad(failure(NavigateFailure::Kind::Unparsable, u"the parser made no document of it"_s));
                    return;
                }
                // As the light browser: a page read only up to the element cap would lose its tail unsaid.
                if (parsed->outline.overElementCap()) {
                    failLoad(failure(NavigateFailure::Kind::TooLarge, tooManyElementsDetail()));
                    return;
                }
                finish(navigation, std::move(parsed), address);
            });
        });
}

void ChromiumBrowser::failLoad(const NavigateFailure& why)
{
    deliverNotices();
    if (!m_busy)
        return;
    m_deadline.stop();
    m_quiet.stop();
    m_settleLimit.stop();
    if (m_loadStarted && m_phase == Phase::Ready)
        pageCommand(u"Page.stopLoading"_s);
    const NavigationId navigation = m_navigation;
    const QUrl address = m_loadStarted ? m_lastHop : m_requested;
    emit NavigateError(address.toString(), why, navigation);
    finish(navigation, emptyDocument(), address);
}

void ChromiumBrowser::finish(NavigationId navigation, PageDocument document, const QUrl& address)
{
    deliverNotices();
    if (navigation != m_navigation || !m_busy)
        return;
    m_deadline.stop();
    m_quiet.stop();
    m_settleLimit.stop();
    ++m_load;
    m_document = std::move(document);
    m_documentAddress = address;
    m_documentNavigation = navigation;
    m_busy = false;
    if (m_phase != Phase::Stopped)
        m_idle.start();
    emit DownloadComplete(navigation);
}

void ChromiumBrowser::lost(const QString& reason)
{
    if (m_phase == Phase::Starting) {
        failStart(BrowserTexts::chromiumFailedToStart(reason));
        return;
    }
    if (m_phase == Phase::Stopped)
        return;
    m_phase = Phase::Stopped;
    m_pipe.stop(0);
    m_devtools.abandonAll(reason);
    m_profile.reset();
    m_sessionId.clear();
    m_targetId.clear();
    emit browserLost(reason);
    if (loading())
        failLoad(failure(NavigateFailure::Kind::Other, reason));
    else if (m_busy)
        m_loadStarted = false; // the next start loads it
}

void ChromiumBrowser::closeBrowser()
{
    m_idle.stop();
    if (m_phase == Phase::Ready)
        m_devtools.command(u"Browser.close"_s);
    const bool wasRunning = m_phase != Phase::Stopped;
    m_phase = Phase::Stopped;
    m_pipe.stop(wasRunning ? 3000 : 0);
    m_devtools.abandonAll(u"the browser was closed"_s);
    m_profile.reset();
    m_sessionId.clear();
    m_targetId.clear();
    if (loading())
        failLoad(failure(NavigateFailure::Kind::Other, u"the browser was closed"_s));
}

void ChromiumBrowser::countPages(std::function<void(int)> answer)
{
    if (m_phase != Phase::Ready) {
        answer(-1);
        return;
    }
    m_devtools.command(u"Target.getTargets"_s, {}, {},
                       [answer = std::move(answer)](const QJsonObject& result, const QString& error) {
                           if (!error.isEmpty()) {
                               answer(-1);
                               return;
                           }
                           int pages = 0;
                           for (const QJsonValue& target : result.value(u"targetInfos"_s).toArray())
                               pages += target.toObject().value(u"type"_s) == u"page"_s;
                           answer(pages);
                       });
}

void ChromiumBrowser::post(Notice notice)
{
    m_notices.push_back(notice);
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryQueued = false;
            deliverNotices();
        },
        Qt::QueuedConnection);
}

void ChromiumBrowser::deliverNotices()
{
    while (!m_notices.empty()) {
        const Notice notice = m_notices.front();
        m_notices.pop_front();
        if (notice.kind == Notice::Kind::Begin)
            emit DownloadBegin(notice.navigation);
        else
            emit DownloadComplete(notice.navigation);
    }
}

int ChromiumBrowser::linkCount() const
{
    return DocumentReads::linkCount(m_document);
}

QString ChromiumBrowser::href(int index) const
{
    return DocumentReads::link(m_document, index).href;
}

QString ChromiumBrowser::innerText(int index) const
{
    return DocumentReads::link(m_document, index).innerText;
}

bool ChromiumBrowser::inHeading(int index) const
{
    return DocumentReads::link(m_document, index).inHeading;
}

QString ChromiumBrowser::documentTitle() const
{
    return DocumentReads::title(m_document);
}

// The outline reads keep what they matched of the document, as the light browser's do.
int ChromiumBrowser::elementCount(const QString& selector) const
{
    return m_outlineReads.elementCount(m_document, selector);
}

QString ChromiumBrowser::elementText(const QString& selector, int index) const
{
    return m_outlineReads.elementText(m_document, selector, index);
}

QString ChromiumBrowser::elementAttribute(const QString& selector, int index, const QString& name) const
{
    return m_outlineReads.elementAttribute(m_document, selector, index, name);
}

QStringList ChromiumBrowser::elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                     const QString& name) const
{
    return m_outlineReads.elementAttributesWithin(m_document, scope, scopeIndex, selector, name);
}

WebBrowser::ScopedAttributes ChromiumBrowser::scopedAttributes(const QString& scope, const QString& selector,
                                                               const QStringList& names) const
{
    return m_outlineReads.scopedAttributes(m_document, scope, selector, names);
}

} // namespace kestrova
