#pragma once

#include "browser/WebBrowser.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace kestrova {

class UniqueLineList;

// How a run ended, as the window and the terminal front end say it.
struct RunOutcome
{
    enum class Kind {
        Finished,        // every queued page was tried; failedPages of them did not load
        FirstPageFailed, // the first result page did not load: nothing was searched
        Challenge,       // the engine asked to verify a person instead of answering
        EmptySkeleton,   // the engine answered with a page that holds no results and says nothing
        NoMorePages,     // the engine stopped serving further pages; the rows found so far stand
    };
    Kind kind = Kind::Finished;
    QString status;       // the activity text the run ended with
    QString detail;       // the whole reason, address and error as the network layer gave them
    int failedPages = 0;  // result pages that did not load
    QUrl searchAddress;   // the first result page's address, for opening the search in a real browser
};
class StatusLine;
class PageTimer;

// The finder's own logic: starting a search, harvesting every completed page and pacing the run
// through the queued result pages. It drives a browser and fills two line lists, the status line and
// the page timer; it holds no widget, so the window only binds its controls to it.
//
// The run connects to nothing itself: whoever binds it forwards the browser's DownloadBegin, NavigateError
// and DownloadComplete and the timer's ticks, and ends the errors that downloadComplete() lets through (a
// failing Busy read in the completion tail) before they reach the event loop.
//
// The result list holds one row per address (letter case ignored): the first link to an address makes
// its row, and a later one that stands in a heading gives the row its text, unless a heading already did.
class SearchRun : public QObject
{
    Q_OBJECT
public:
    SearchRun(WebBrowser& browser, UniqueLineList& results, UniqueLineList& pageQueue, StatusLine& status,
              PageTimer& timer, QObject* parent = nullptr);

    void setSearchHost(const QString& host) { m_searchHost = host; }
    // Result pages a run loads at most, the first included; 0 for every page the first one queues.
    void setPageLimit(int pages) { m_pageLimit = pages; }
    // Where the speed selector's current text is read from, afresh at every idle completion.
    void setSpeedTextSource(std::function<QString()> source) { m_speedText = std::move(source); }
    // Runs between two links of a walk; by default it lets the event loop run so the window stays live.
    void setEventPump(std::function<void()> pump) { m_pumpEvents = std::move(pump); }
    bool secondSearch() const { return m_secondSearch; }
    // How far the run is: result pages done (loaded, failed or left for the next one) of the pages it will
    // load (the first page and every page queued from it). Both are 0 while no run is under way.
    int pagesDone() const { return m_pagesDone; }
    int pagesTotal() const { return m_pagesTotal; }
    bool searchEnabled() const { return m_searchEnabled; }
    // The first result page's address of the latest search; empty before the first search.
    QUrl searchAddress() const { return m_searchUrl; }
    void setSearchEnabled(bool enabled);

    // The search button: reset the run, build the engine's address and load it.
    void startSearch(const QString& query);
    // Download begin: the activity text.
    void downloadBegin();
    // The browser could not load a page: remembered for the status texts of this run.
    void navigateError(const QString& address, const kestrova::NavigateFailure& failure);
    // Download complete: walk the document's links, then the completion tail. Throws what a failing Busy
    // read throws; the walk's own failures are dropped.
    void downloadComplete();
    // The paging step, run by each tick of the page timer: load the next queued page, or end the run
    // when the queue is empty.
    void pageStep();

signals:
    void searchEnabledChanged(bool enabled);
    // A walk added rows [first, first + count) to the result list from result page `page` (1 for the first).
    // Sent once the walk of that page is over, so rows a heading link retitled carry their final text.
    void rowsHarvested(int page, int first, int count);
    // The run is over: the queue ran out, the engine stopped it, or its first page failed. Sent once a run.
    void runEnded(const kestrova::RunOutcome& outcome);
    // Either figure changed; a total of 0 means the run has ended (or never began).
    void progressChanged(int done, int total);

private:
    void visitLink(int index);
    void visitResult(int index);
    bool leadsToThisEngine(const QString& address) const;
    QString endText() const;
    QString endDetail() const;
    bool browserBusy() const;
    void endRun();
    QString linkAddress(int index) const;
    QString resultEntry(int index) const;
    void completionTail();
    void setProgress(int done, int total);

    WebBrowser& m_browser;
    UniqueLineList& m_results;
    UniqueLineList& m_pageQueue;
    StatusLine& m_status;
    PageTimer& m_timer;
    QString m_searchHost = QStringLiteral("cn.bing.com");
    std::function<QString()> m_speedText;
    std::function<void()> m_pumpEvents;
    // The current page's address as last parsed, kept while the browser reports the same text.
    mutable QString m_pageLocation;
    mutable QUrl m_pageAddress;
    // The last address read on that page and what it stands for.
    mutable std::optional<std::pair<QString, QString>> m_unwrapped;
    bool m_secondSearch = false;
    bool m_searchEnabled = true;
    // Set when a tick ended the run; the completions that follow (the blank page) must not re-arm the timer.
    bool m_runEnded = false;
    int m_pagesDone = 0;
    int m_pagesTotal = 0;
    int m_pageLimit = 0;
    // A page the run sent the browser to has not yet completed with the browser idle.
    bool m_pageUnderWay = false;
    // Counts searches, so that a walk can tell a search started inside it and stop.
    quint64 m_search = 0;
    // Navigations this run abandoned whose completion the browser has yet to report; such a completion comes
    // while the next page loads, over the document being replaced, and is not walked.
    int m_abandoned = 0;
    // Result page the browser is on: 1 for the first, 0 before it.
    int m_page = 0;
    // Rows whose text came from a link in a heading.
    QSet<int> m_headingRows;
    QUrl m_searchUrl;
    // Why the first result page failed, and the whole story; empty while it did not.
    QString m_firstPageFailure;
    QString m_firstPageDetail;
    QString m_lastFailureDetail;
    int m_failedPages = 0;
};

} // namespace kestrova

Q_DECLARE_METATYPE(kestrova::RunOutcome)
