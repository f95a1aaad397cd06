#pragma once

#include "browser/WebBrowser.h"
#include "search/EngineProfile.h"
#include "search/RunStatusText.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

class PageTimer;
class ResultList;
class StatusLine;
class UniqueLineList;

// How a run ended, as the window and the terminal front end say it.
struct RunOutcome
{
    enum class Kind {
        Finished,        // every queued page was tried; failedPages of them did not load
        FirstPageFailed, // the first result page did not load (or the search could not start): nothing was searched
        Challenge,       // the engine asked to verify a person instead of answering
        EmptySkeleton,   // the engine answered with a page that holds no results and says nothing
        NoMorePages,     // the engine stopped serving further pages; the rows found so far stand
        Stopped,         // the user stopped it; the rows found so far stand
    };
    Kind kind = Kind::Finished;
    QString status;      // the activity text the run ended with
    QString detail;      // the whole reason, address and error as the network layer gave them
    int failedPages = 0; // result pages that did not load
    int pagesLoaded = 0; // result pages that loaded
    QUrl searchAddress;  // the first result page's address, for opening the search in a real browser
    int engineCount = 1; // engines the run went through; over several, status is the summary of their parts
};

// A result page of a run and what became of it.
struct PageRecord
{
    enum class State {
        Loading,   // the browser was sent to it and has not reported it complete
        Loaded,    // it completed and its document was walked
        Failed,    // it did not load (the browser said why)
        Abandoned, // the run sent the browser elsewhere before it completed
    };
    int number = 0; // 1 for the first result page (of its engine)
    QString address;
    NavigationId navigation = 0;
    State state = State::Loading;
    bool judged = false; // what kind of page it is has been read (once)
};

// The finder's own logic: starting a search, harvesting every completed page and pacing the run through the
// queued result pages. It drives a browser and fills the result list, the page queue, the status line and
// the page timer; it holds no widget and connects to nothing: SearchSession forwards the browser's reports
// and the timer's ticks to it.
//
// A run goes Idle -> FirstPage -> Paging -> Ended. Each page the run sends the browser to has a record
// holding the browser's number for that navigation: only that navigation's reports are taken, so a page
// the run gave up on, the closing blank page and anything else the browser loads never touch the run.
//
// The walk of a page lets the event loop run between two links. What may arrive meanwhile, and what it does:
//   - a tick of the page timer: held until the walk is over, then the paging step runs at once, so the
//     browser never leaves a page that is being walked and every row is reported under its own page;
//   - a new search: ends the walk (the lists it filled are gone);
//   - another completion of the page being walked: ignored, the walk under way reads the same document;
//   - begin, failure or completion of anything else: they are not the run's and change nothing.
// Should the document change all the same (a browser that moves by itself), the walk stops at that link.
//
// The result list holds one row per address (letter case ignored): the first link to an address makes its
// row, and a later one that stands in a heading gives the row its text, unless a heading already did.
class SearchRun : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Idle, FirstPage, Paging, Ended };

    SearchRun(WebBrowser& browser, ResultList& results, UniqueLineList& pageQueue, StatusLine& status, PageTimer& timer,
              QObject* parent = nullptr);

    // The engine searches go to (the registry's first unless set); takes effect at the next search.
    void setEngine(std::unique_ptr<EngineProfile> engine);
    // Engines a search goes through one after another, into one list; an engine that stops (a check, an
    // empty page, page 1 again, a first page that fails) ends only its own part.
    void setEngines(std::vector<std::unique_ptr<EngineProfile>> engines);
    // The engine of the part under way (or of the latest one).
    const EngineProfile& engine() const { return *m_engine; }
    int engineCount() const { return int(m_engines.size()); }
    // Points every engine of the run at this host (a test's local engine, a mirror).
    void setSearchHost(const QString& host);
    QString searchHost() const { return m_engine->host(); }
    // Result pages a run loads at most from each engine, the first included; 0 for the engine's own limit.
    void setPageLimit(int pages) { m_pageLimit = pages; }
    // Where the speed selector's current text is read from, afresh at every completion.
    void setSpeedTextSource(std::function<QString()> source) { m_speedText = std::move(source); }
    // Runs between two links of a walk; by default it lets the event loop run so the window stays live.
    void setEventPump(std::function<void()> pump) { m_pumpEvents = std::move(pump); }
    // Whether a run ends as soon as its last page is in (the terminal), or at the next tick (the window,
    // whose timer paces even the end).
    void setEndsAtLastPage(bool ends) { m_endsAtLastPage = ends; }
    // Whether each engine's home page is loaded once a session before its first search (firstVisitAddress),
    // as a visitor comes by before searching. Off unless asked for: the window and kestrova-find ask.
    void setFirstVisits(bool visit) { m_firstVisits = visit; }

    Phase phase() const { return m_phase; }
    // A run is under way from its search until it ends: only then is there anything to stop.
    bool running() const { return m_phase == Phase::FirstPage || m_phase == Phase::Paging; }
    bool secondSearch() const { return m_secondSearch; }
    bool walking() const { return !m_walking.isEmpty(); }
    // The pages of the latest search, in the order the browser was sent to them; each engine of a run over
    // several numbers its own from 1.
    const QList<PageRecord>& pages() const { return m_pages; }
    // How far the run is: result pages done (loaded, failed or given up) of the pages it will load (the first
    // page and every page queued from it). Both are 0 while no run is under way.
    int pagesDone() const { return m_pagesDone; }
    int pagesTotal() const { return m_pagesTotal; }
    // Where the run stands: the engine under way and its pages (what the status area says).
    RunProgress progress() const;
    bool searchEnabled() const { return m_searchEnabled; }
    // The first result page's address of the latest search (of the first engine that would not answer,
    // when one would not); empty before the first search.
    QUrl searchAddress() const { return m_offerUrl.isEmpty() ? m_searchUrl : m_offerUrl; }
    void setSearchEnabled(bool enabled);

    // The search button: reset the run, build the engine's address and load it. A search that cannot start
    // ends at once, said as a failure.
    void startSearch(const QString& query);
    // The same from a result page's address instead of a query: the page is the run's first.
    void startSearchAt(const QString& address);
    // The browser's reports, each with the number of the navigation it is about.
    void downloadBegin(NavigationId navigation);
    void navigateError(const QString& address, const NavigateFailure& failure, NavigationId navigation);
    void downloadComplete(NavigationId navigation);
    // The paging step, run by each tick of the page timer: load the next queued page, or end the run when the
    // queue is empty. A page still on its way is waited for; the step then runs as soon as it is in.
    void pageStep();
    // Loads a page of the queue by hand, as a page of the run; the line stays in the queue.
    void loadQueuedPage(int row);
    // Ends the run under way at once: the queue is dropped, the page on its way is given up and never walked,
    // a walk under way ends at its next link, and the rows found so far stand. Nothing happens without a run.
    void stop();

signals:
    void searchEnabledChanged(bool enabled);
    // A run began or ended (see running()).
    void runningChanged(bool running);
    // A walk added rows [first, first + count) to the result list from result page `page` (1 for the first).
    // Sent once the walk of that page is over, so rows a heading link retitled carry their final text.
    void rowsHarvested(int page, int first, int count);
    // The run is over: the queue ran out, the engine stopped it, or its first page failed. Sent once a run.
    void runEnded(const kestrova::RunOutcome& outcome);
    // The engine would not answer this client (it asked for a check, or sent an empty page): the search is
    // worth opening in a real browser. Sent with false when a new search starts.
    void browserOfferChanged(bool offered);
    // Either figure changed; a total of 0 means the run has ended (or never began).
    void progressChanged(int done, int total);

private:
    PageRecord* pageOf(NavigationId navigation);
    PageRecord* currentPage();
    void navigateTo(const QString& address, const QString& referrer);
    void walk(const PageRecord& page);
    void visitLink(int index, int pageNumber);
    void visitResult(int index, int pageNumber);
    void queueBuiltPages();
    void queuePagerLink(const QString& address);
    int pageLimit() const;
    RunOutcome partOutcome() const;
    // Ends the part of the engine under way and starts the next engine's; false when there is none.
    bool startNextPart();
    void summarize();
    void endPagingQuietly();
    QString linkAddress(int index) const;
    // Reads what kind of page the browser holds once its walk is over and stops the run where the engine
    // would not answer; harvested says whether the walk found anything on it.
    void judgePage(PageRecord& page, bool harvested);
    void stopPaging(const QString& text, RunOutcome::Kind kind);
    void completionTail();
    void step();
    void endRun();
    void failToStart(const QString& address, const QString& why);
    QString endText() const;
    QString endDetail() const;
    // What panel 0 says once the run has ended.
    QString endActivity() const;
    void setProgress(int done, int total);
    // Tells the status line where the run stands, after any change of its pages.
    void reportProgress();
    // Says how the run ended and announces it.
    void announceEnd(const RunOutcome& outcome);
    void pageDone();
    void setPhase(Phase phase);
    int pagesLoaded() const;
    void restBrowser();
    // Loads a part's first result page, after the engine's home page when the session has not visited it.
    NavigationId loadFirstPage(const QString& address);
    void firstVisitDone();

    WebBrowser& m_browser;
    ResultList& m_results;
    UniqueLineList& m_pageQueue;
    StatusLine& m_status;
    PageTimer& m_timer;
    std::vector<std::unique_ptr<EngineProfile>> m_engines;
    EngineProfile* m_engine = nullptr; // the part under way's
    std::size_t m_part = 0;
    qsizetype m_partStart = 0; // the first record of the part under way
    QString m_query;
    QList<std::pair<QString, RunOutcome>> m_partOutcomes; // each ended part's engine and outcome
    QString m_summary;                                    // what a run over several engines ended with
    QString m_summaryDetail;
    QUrl m_offerUrl;
    std::function<QString()> m_speedText;
    std::function<void()> m_pumpEvents;
    bool m_endsAtLastPage = false;
    int m_pageLimit = 0;

    Phase m_phase = Phase::Idle;
    bool m_runningSaid = false; // what runningChanged said last
    bool m_secondSearch = false;
    bool m_builtPages = false; // the run pages through addresses it built, not the engine's pager
    bool m_searchEnabled = true;
    // Counts searches, so that a walk can tell a search started inside it and stop.
    quint64 m_search = 0;
    QList<PageRecord> m_pages;
    // The blank page that closed the run; its completion only settles the status.
    NavigationId m_blankNavigation = 0;
    // The navigations of the walks under way, innermost last. A walk may run another handler, and a new
    // search's first page may complete inside the walk of the old one (which stops as soon as it is back).
    QList<NavigationId> m_walking;
    // A tick came while a page was on its way or being walked: the step is due as soon as it is done.
    bool m_stepDue = false;
    int m_pagesDone = 0;
    int m_pagesTotal = 0;
    int m_permille = 0; // how far the run is over all engines, as last said; it never goes back
    QUrl m_searchUrl;

    // The current page's address as last parsed, kept while the browser reports the same text.
    mutable QString m_pageLocation;
    mutable QUrl m_pageAddress;
    // The last address read on that page and what it stands for.
    mutable std::optional<std::pair<QString, QString>> m_unwrapped;
    // The true addresses behind the engine's redirect links on the page being walked.
    QHash<QString, QString> m_targets;
    // The links inside the result items of the page being walked, never pages to load; read
    // once a page, at its first pager link (most pages have none, or are past the first).
    std::optional<QSet<QString>> m_itemLinks;
    // The engine's page numbers queued in the part under way, so each is asked once.
    QSet<int> m_queuedPageNumbers;

    // Why the first result page failed, and the whole story; empty while it did not.
    QString m_firstPageFailure;
    QString m_firstPageDetail;
    QString m_lastFailureDetail;
    int m_failedPages = 0;
    // Why the engine stopped the run (a check, an empty page, no further pages); empty while it did not.
    QString m_engineStop;
    QString m_engineStopDetail; // the address of the page that stopped it, and why
    RunOutcome::Kind m_stopKind = RunOutcome::Kind::Finished;
    // The user stopped the run; its end is said as that, whatever else happened in it.
    bool m_stopped = false;
    bool m_offered = false;
    // The result addresses of the first page, to tell it when the engine serves it again.
    QSet<QString> m_firstPageAddresses;
    // The engines' home pages visited in this session, with the browser's cookies they were visited for.
    QSet<QString> m_visited;
    quint64 m_visitedGeneration = 0;
    // The home page on its way, and the first result page that follows it.
    NavigationId m_firstVisit = 0;
    bool m_firstVisits = false;
    QString m_afterFirstVisit;
};

} // namespace kestrova

Q_DECLARE_METATYPE(kestrova::RunOutcome)
