#pragma once

#include "browser/BrowserNotices.h"
#include "browser/HtmlLinks.h"
#include "browser/OutlineReads.h"
#include "browser/WebBrowser.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkReply;

namespace kestrova {

// The hidden browser on QtNetwork: fetches a page, parses it off the UI thread and keeps its links as the
// current document. One navigation at a time: a new one abandons the one under way, whose completion is
// reported before the new one begins (its document is never installed). Every navigation, about:blank and
// refused addresses included, gets its number and reports DownloadBegin and then DownloadComplete with it,
// both from the event loop, never from inside Navigate. A failed load (bad address, unsupported scheme,
// network or HTTP error, timeout, oversized page, non-HTML content, a page the parser makes nothing of)
// says why in NavigateError and leaves a document with no links.
class NetworkBrowser : public WebBrowser
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout{30'000};
    // Pages larger than this once decompressed are treated as failed.
    static constexpr qint64 maximumPageSize = 8 * 1024 * 1024;

    explicit NetworkBrowser(QObject* parent = nullptr);
    ~NetworkBrowser() override;

    // Turns a page's bytes into a document; runs on a parse thread, never on the browser's.
    using PageParser = std::function<ParsedPage(QByteArrayView page, const QUrl& address, QByteArrayView contentType)>;

    NavigationId Navigate(const QString& address) override;
    NavigationId NavigateFrom(const QString& address, const QString& referrer) override;
    NavigationId documentNavigation() const override { return m_documentNavigation; }
    bool Busy() const override { return m_busy; }
    QString LocationURL() const override { return m_documentAddress.toString(QUrl::FullyEncoded); }

    int linkCount() const override;
    QString href(int index) const override;
    QString innerText(int index) const override;
    bool inHeading(int index) const override;
    // From the page's outline: attributes other than PageOutline's kept ones read as absent.
    QString documentTitle() const override;
    int elementCount(const QString& selector) const override;
    QString elementText(const QString& selector, int index) const override;
    QString elementAttribute(const QString& selector, int index, const QString& name) const override;
    QStringList elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                        const QString& name) const override;
    ScopedAttributes scopedAttributes(const QString& scope, const QString& selector,
                                      const QStringList& names) const override;

    // The whole time a navigation may take, redirects included, before it is given up as failed.
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    // The parser pages go through (parsePage unless set); a page already at the parser keeps the one it
    // started with. Lets a test make a parse fail or hold it for as long as it needs.
    void setPageParser(PageParser parser);

    // The final address of the current document (after redirects); empty before the first load.
    QUrl documentAddress() const { return m_documentAddress; }
    // The current document as one immutable snapshot; null before the first load.
    PageDocument document() const { return m_document; }

    // Pages run no scripts, so nothing here asks for a new window by itself; this asks as a page would
    // and returns whether a receiver refused.
    bool requestNewWindow();

signals:
    // A page has arrived and goes to the parser.
    void pageReceived(const QUrl& address);
    // Its parse is done: installed as the current document, or not (a newer navigation began, the deadline
    // passed, or the parser made no document of the page).
    void pageParsed(const QUrl& address, bool installed);

private:
    void startRequest(const QUrl& url, const QString& referrer);
    // Looks at the answer's head once its final status is in: true when the navigation goes on.
    bool checkHead();
    void readBody();
    void replyFinished();
    // Ends the navigation under way as failed: NavigateError, then DownloadComplete with no links.
    void fail(const NavigateFailure& failure);
    void failFromReply();
    // Reports a navigation as failed, unless a newer one has begun meanwhile.
    void reportFailure(NavigationId navigation, const QUrl& address, const NavigateFailure& why);
    void finish(NavigationId navigation, PageDocument document, const QUrl& address);
    void dropReply();
    const LinkList& currentLinks(int index) const;

    QNetworkAccessManager m_network;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    bool m_answerChecked = false; // status and type of the reply under way were looked at
    QTimer m_deadline;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;

    QUrl m_requested;              // address of the newest navigation
    NavigationId m_navigation = 0; // number of the newest navigation
    bool m_busy = false;
    PageDocument m_document;
    QUrl m_documentAddress;
    NavigationId m_documentNavigation = 0;
    OutlineReads m_outlineReads;
    PageParser m_pageParser;
    BrowserNotices m_notices{*this};

    // Joined by the destructor before anything else goes, so a running parse never outlives the browser.
    QThreadPool m_parsers;
};

} // namespace kestrova
