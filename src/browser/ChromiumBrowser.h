#pragma once

#include "browser/DevToolsPipe.h"
#include "browser/DevToolsSession.h"
#include "browser/HtmlLinks.h"
#include "browser/OutlineReads.h"
#include "browser/WebBrowser.h"

#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace kestrova {

// The system's Chromium-family browser, started hidden (headless, a private profile in a temporary folder)
// at the first navigation and driven over the DevTools pipe. It runs the page's scripts, then hands the
// document as they left it to the light browser's reading (parsePage), so both list the same rows for the
// same document. Reports, numbers and failure kinds are those of NetworkBrowser.
//
// What a page's script tries beyond its own page never gets past it: windows it opens are closed, downloads
// denied, dialogs dismissed, permissions and file choosers refused, and a main-frame navigation this browser
// did not ask for is cancelled (the server's redirects of its own load are followed, up to the light
// browser's limit, and never from https down to http). Each refusal is told by actionRefused.
class ChromiumBrowser : public WebBrowser
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout{30'000};
    static constexpr qint64 maximumPageSize = 8 * 1024 * 1024;
    static constexpr int maximumRedirects = 5;
    // After the page's load event, scripts that build the page on load get this long of network quiet to
    // finish, and never more than settleLimit in all, before the document is taken.
    static constexpr std::chrono::milliseconds settleQuiet{100};
    static constexpr std::chrono::milliseconds settleLimit{500};
    // A browser with nothing to do for this long is closed; the next navigation starts a new one.
    static constexpr std::chrono::minutes defaultIdleTimeout{10};

    explicit ChromiumBrowser(QObject* parent = nullptr);
    ~ChromiumBrowser() override;

    NavigationId Navigate(const QString& address) override;
    NavigationId NavigateFrom(const QString& address, const QString& referrer) override;
    NavigationId documentNavigation() const override { return m_documentNavigation; }
    bool Busy() const override { return m_busy; }
    QString LocationURL() const override { return m_documentAddress.toString(QUrl::FullyEncoded); }

    int linkCount() const override;
    QString href(int index) const override;
    QString innerText(int index) const override;
    bool inHeading(int index) const override;
    QString documentTitle() const override;
    int elementCount(const QString& selector) const override;
    QString elementText(const QString& selector, int index) const override;
    QString elementAttribute(const QString& selector, int index, const QString& name) const override;
    QStringList elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                        const QString& name) const override;
    ScopedAttributes scopedAttributes(const QString& scope, const QString& selector,
                                      const QStringList& names) const override;

    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    void setIdleTimeout(std::chrono::milliseconds timeout);

    // Whether the browser process is running now.
    bool isRunning() const { return m_phase != Phase::Stopped; }
    // The browser's process id while it runs (0 otherwise), for measuring and for tests.
    qint64 processId() const { return m_phase == Phase::Stopped ? 0 : m_pipe.processId(); }
    // The user agent the pages are sent: the browser's own, "HeadlessChrome" said as "Chrome".
    QString userAgent() const { return m_userAgent; }
    // The private profile folder while the browser runs; removed when it closes.
    QString profileFolder() const { return m_profile ? m_profile->path() : QString(); }
    // Closes the browser process now (the next navigation starts a new one).
    void closeBrowser();
    // Asks the running browser how many pages (tabs, windows) it holds open; the answer is -1 when it
    // cannot tell. For tests and diagnostics: the finder's own page is the only one that stays.
    void countPages(std::function<void(int)> answer);

signals:
    // The browser could not be started for this navigation, and why; NavigateError and DownloadComplete
    // follow as for any failed load.
    void startFailed(const QString& reason, kestrova::NavigationId navigation);
    // A page tried something that is not let through (a window, a dialog, a download, a navigation...).
    void actionRefused(const QString& what, const QString& detail);
    // The browser process went away by itself.
    void browserLost(const QString& reason);

private:
    enum class Phase { Stopped, Starting, Ready };
    struct Notice
    {
        enum class Kind { Begin, Complete } kind;
        NavigationId navigation;
    };

    void startBrowser();
    void setUpPage();
    void becomeReady();
    void failStart(const QString& reason);
    void beginLoad();
    void onEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void requestPaused(const QJsonObject& params);
    void loadFinishedInPage();
    void takeDocument();
    void failLoad(const NavigateFailure& failure);
    void finish(NavigationId navigation, PageDocument document, const QUrl& address);
    void lost(const QString& reason);
    void post(Notice notice);
    void deliverNotices();
    void pageCommand(const QString& method, const QJsonObject& params = {}, DevToolsSession::Reply reply = {});
    bool loading() const { return m_busy && m_loadStarted; }

    DevToolsPipe m_pipe;
    DevToolsSession m_devtools;
    std::unique_ptr<QTemporaryDir> m_profile;
    Phase m_phase = Phase::Stopped;
    QString m_targetId;
    QString m_sessionId;
    QString m_userAgent;
    int m_setUpLeft = 0;

    // The navigation under way.
    NavigationId m_navigation = 0;
    bool m_busy = false;
    QUrl m_requested;
    QString m_referrer;
    bool m_loadStarted = false; // Page.navigate was sent for it
    quint64 m_load = 0;         // counts loads, so a late answer to an older one is known as such
    QString m_loaderId;         // the main document's request, once known
    QString m_networkId;        // the network request of the main document, across its redirects
    QUrl m_lastHop;             // where the load has got to
    int m_redirects = 0;
    qint64 m_received = 0; // bytes of the main document so far
    bool m_loadEventSeen = false;
    bool m_committed = false;
    QTimer m_deadline;
    QTimer m_quiet;
    QTimer m_settleLimit;
    QTimer m_idle;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;

    PageDocument m_document;
    OutlineReads m_outlineReads;
    QUrl m_documentAddress;
    NavigationId m_documentNavigation = 0;
    std::deque<Notice> m_notices;
    bool m_deliveryQueued = false;
    QThreadPool m_parsers; // joined before the rest goes
};

} // namespace kestrova
