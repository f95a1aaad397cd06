#pragma once

#include "browser/WebBrowser.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrova::test {

struct FakeLink
{
    QString href;
    QString text;
    bool inHeading = false;
};

// What a scripted page holds beyond its links, for the page-fact reads. Elements are listed under the
// selector exactly as a reader will ask for it: the fake matches no selectors itself.
struct FakeElement
{
    QString text;
    QHash<QString, QString> attributes;
};
struct FakePageFacts
{
    QString title;
    QHash<QString, QList<FakeElement>> elements;
};

// A scripted browser for tests of the search room. Each address can be given a page; Navigate records the
// address, numbers the navigation and turns Busy on; the test decides when the load completes. Its reports
// come in the real browser's order: DownloadBegin from the event loop (or, at the latest, just before the
// navigation ends), an abandoned navigation's DownloadComplete before the next one's DownloadBegin.
// Documents can be swapped at any time, and a hook runs before every read so a test can fail a read or
// change the world in the middle of a walk.
class FakeBrowser : public WebBrowser
{
    Q_OBJECT
public:
    enum class Read { LinkCount, Href, InnerText, InHeading };
    struct ReadRecord
    {
        Read kind;
        int index;
        bool operator==(const ReadRecord&) const = default;
    };

    using WebBrowser::WebBrowser;

    // The document an address loads; an address without one loads a document with no links.
    void setPage(const QString& address, const QList<FakeLink>& links);
    // A navigation to `address` ends at `location` (a redirect): LocationURL reports it and its facts apply.
    void setRedirect(const QString& address, const QString& location) { m_redirects.insert(address, location); }
    // Changes the current document in place (the same navigation); its address stays unless given.
    void setDocument(const QList<FakeLink>& links);
    void setDocument(const QString& address, const QList<FakeLink>& links);
    // The browser moves to another document by itself, as a page that navigates away would: a document of a
    // navigation nobody asked for, with no report.
    void moveTo(const QString& address, const QList<FakeLink>& links);
    // The address the current document was loaded from, as LocationURL reports it.
    void setLocation(const QString& address) { m_location = address; }
    // The facts of the page at an address, read while it is the current document; for a page without
    // them every fact read fails, as with a browser that keeps no more than the links.
    void setPageFacts(const QString& address, const FakePageFacts& facts) { m_facts.insert(address, facts); }
    // No document at all: every read fails.
    void clearDocument();
    // Ends the navigation under way: its page becomes the document at its address, Busy drops, DownloadComplete
    // is reported.
    void finishNavigation();
    // Ends the navigation under way as a failed load: NavigateError with the failure, then an empty document,
    // Busy drops and DownloadComplete is reported.
    void failNavigation(const NavigateFailure& failure);
    // Reports DownloadComplete of the current document's navigation again (a page that completes twice).
    void reportComplete();
    // Delivers the reports still waiting for the event loop (abandoned completions, then the begin).
    void deliverPending();

    void setBusy(bool busy) { m_busy = busy; }
    void setBusyFails(bool fails) { m_busyFails = fails; }
    void setNavigateFails(bool fails) { m_navigateFails = fails; }
    // Reads of a link index at or past `index` fail; -1 lifts it.
    void failReadsFrom(int index) { m_failFrom = index; }
    // Runs before every read, after it is recorded; it may throw or change the document.
    void setReadHook(std::function<void(Read, int)> hook) { m_readHook = std::move(hook); }
    void setRecordReads(bool record) { m_recordReads = record; }
    // Runs inside every navigation that starts, with its address and number.
    void setNavigateHook(std::function<void(const QString&, NavigationId)> hook) { m_navigateHook = std::move(hook); }

    QStringList navigations() const { return m_navigations; }
    QString pendingAddress() const { return m_pending; }
    NavigationId pendingNavigation() const { return m_busy ? m_pendingId : 0; }
    QList<ReadRecord> reads() const { return m_reads; }
    void clearReads() { m_reads.clear(); }

    NavigationId Navigate(const QString& address) override;
    NavigationId NavigateFrom(const QString& address, const QString& referrer) override;
    NavigationId documentNavigation() const override { return m_document ? m_documentId : 0; }
    QStringList referrers() const { return m_referrers; }
    bool Busy() const override;
    QString LocationURL() const override { return m_location; }
    int linkCount() const override;
    QString href(int index) const override;
    QString innerText(int index) const override;
    bool inHeading(int index) const override;
    QString documentTitle() const override;
    int elementCount(const QString& selector) const override;
    QString elementText(const QString& selector, int index) const override;
    QString elementAttribute(const QString& selector, int index, const QString& name) const override;

private:
    const FakeLink& link(Read kind, int index) const;
    void beforeRead(Read kind, int index) const;
    const FakePageFacts& currentFacts() const;
    const FakeElement& element(const QString& selector, int index) const;

    QHash<QString, QList<FakeLink>> m_pages;
    QHash<QString, FakePageFacts> m_facts;
    QHash<QString, QString> m_redirects;
    std::optional<QList<FakeLink>> m_document;
    QStringList m_navigations;
    QStringList m_referrers;
    QString m_pending;
    NavigationId m_lastId = 0;
    NavigationId m_pendingId = 0;
    NavigationId m_documentId = 0;
    // Reports the event loop has yet to deliver, in order: abandoned completions, then a begin.
    QList<NavigationId> m_abandonedDue;
    NavigationId m_beginDue = 0;
    QString m_location;
    bool m_busy = false;
    bool m_busyFails = false;
    bool m_navigateFails = false;
    int m_failFrom = -1;
    bool m_recordReads = false;
    std::function<void(Read, int)> m_readHook;
    std::function<void(const QString&, NavigationId)> m_navigateHook;
    mutable QList<ReadRecord> m_reads;
};

} // namespace kestrova::test
