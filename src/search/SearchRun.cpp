#include "search/SearchRun.h"

#include "browser/WebBrowser.h"
#include "search/FailureText.h"
#include "search/PageTimer.h"
#include "search/ResultList.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"
#include "search/engines/EngineRegistry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

QString searchingText()
{
    return u"正在查询..."_s;
}

QString doneText()
{
    return u"查询完毕..."_s;
}

QString stoppedText()
{
    return u"已停止"_s;
}

struct Speed
{
    QStringView text;
    int period;
};

constexpr Speed speeds[] = {{u"极快", 2000}, {u"中等", 3000}, {u"很慢", 5000}};

// Substring test after upper-casing ASCII letters only; `upperNeedle` is already upper case. Other letters
// (the long s, the Kelvin sign) are left alone, so only the ASCII spellings match.
bool containsIgnoringAsciiCase(QStringView haystack, QLatin1StringView upperNeedle)
{
    const qsizetype last = haystack.size() - upperNeedle.size();
    for (qsizetype start = 0; start <= last; ++start) {
        qsizetype k = 0;
        for (; k < upperNeedle.size(); ++k) {
            char16_t c = haystack[start + k].unicode();
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - (u'a' - u'A'));
            if (c != static_cast<char16_t>(static_cast<unsigned char>(upperNeedle[k].toLatin1())))
                break;
        }
        if (k == upperNeedle.size())
            return true;
    }
    return false;
}

} // namespace

SearchRun::SearchRun(WebBrowser& browser, ResultList& results, UniqueLineList& pageQueue, StatusLine& status,
                     PageTimer& timer, QObject* parent)
    : QObject(parent), m_browser(browser), m_results(results), m_pageQueue(pageQueue), m_status(status), m_timer(timer),
      m_pumpEvents([] { QCoreApplication::processEvents(); })
{
    setEngine(EngineRegistry::instance().make(EngineRegistry::instance().defaultName()));
}

void SearchRun::setEngine(std::unique_ptr<EngineProfile> engine)
{
    std::vector<std::unique_ptr<EngineProfile>> engines;
    engines.push_back(std::move(engine));
    setEngines(std::move(engines));
}

void SearchRun::setEngines(std::vector<std::unique_ptr<EngineProfile>> engines)
{
    if (engines.empty() || !engines.front())
        return;
    m_engines = std::move(engines);
    m_part = 0;
    m_engine = m_engines.front().get();
}

void SearchRun::setSearchHost(const QString& host)
{
    for (const auto& engine : m_engines)
        engine->setHost(host);
}

void SearchRun::setSearchEnabled(bool enabled)
{
    if (enabled == m_searchEnabled)
        return;
    m_searchEnabled = enabled;
    emit searchEnabledChanged(enabled);
}

PageRecord* SearchRun::pageOf(NavigationId navigation)
{
    if (navigation == 0)
        return nullptr;
    for (PageRecord& page : m_pages)
        if (page.navigation == navigation)
            return &page;
    return nullptr;
}

PageRecord* SearchRun::currentPage()
{
    return m_pages.isEmpty() ? nullptr : &m_pages.last();
}

void SearchRun::startSearch(const QString& query)
{
    m_part = 0;
    m_engine = m_engines.front().get();
    m_query = query;
    startSearchAt(m_engine->searchAddress(query));
}

void SearchRun::startSearchAt(const QString& address)
{
    setSearchEnabled(false);
    m_status.setActivity(searchingText());
    m_secondSearch = false;
    // A timer left armed by the previous run would tick into this one before its first page is in: every
    // run starts from a disarmed timer.
    m_timer.setEnabled(false);
    ++m_search;
    m_pageQueue.clear();
    m_results.clear();
    m_pages.clear();
    m_phase = Phase::Idle; // said with the phase the search goes into below, so a new run is no end
    m_stepDue = false;
    m_blankNavigation = 0;
    m_failedPages = 0;
    m_firstPageFailure.clear();
    m_firstPageDetail.clear();
    m_lastFailureDetail.clear();
    m_engineStop.clear();
    m_engineStopDetail.clear();
    m_stopKind = RunOutcome::Kind::Finished;
    m_stopped = false;
    m_permille = 0;
    m_firstPageAddresses.clear();
    m_queuedPageNumbers.clear();
    if (m_offered) {
        m_offered = false;
        emit browserOfferChanged(false);
    }
    setProgress(0, 0);
    m_builtPages = false;
    m_partStart = 0;
    m_partOutcomes.clear();
    m_summary.clear();
    m_summaryDetail.clear();
    m_offerUrl.clear();
    m_searchUrl = QUrl(address);
    m_firstVisit = 0;
    try {
        const NavigationId navigation = loadFirstPage(address);
        m_pages.append({1, address, navigation});
        setPhase(Phase::FirstPage);
        setProgress(0, 1);
    } catch (const std::exception& error) {
        failToStart(address, QString::fromUtf8(error.what()));
    }
}

NavigationId SearchRun::loadFirstPage(const QString& address)
{
    if (m_browser.cookieGeneration() != m_visitedGeneration) {
        m_visited.clear(); // the cookies of those visits are gone
        m_visitedGeneration = m_browser.cookieGeneration();
    }
    m_firstVisit = 0;
    const QString home = m_firstVisits ? m_engine->firstVisitAddress() : QString();
    if (home.isEmpty() || m_visited.contains(home))
        return m_browser.Navigate(address);
    // Until the home page is in, page 1's record names its navigation; its reports are the visit's.
    m_visited.insert(home);
    m_afterFirstVisit = address;
    m_firstVisit = m_browser.Navigate(home);
    return m_firstVisit;
}

void SearchRun::firstVisitDone()
{
    const NavigationId visit = std::exchange(m_firstVisit, 0);
    PageRecord* page = currentPage();
    if (!page || page->navigation != visit || page->state != PageRecord::State::Loading || !running())
        return;
    // Whatever the visit gave, the search goes on.
    try {
        page->navigation = m_browser.Navigate(m_afterFirstVisit);
    } catch (const std::exception& error) {
        page->state = PageRecord::State::Failed;
        failToStart(m_afterFirstVisit, QString::fromUtf8(error.what()));
    }
}

void SearchRun::failToStart(const QString& address, const QString& why)
{
    // Nothing will ever complete: the run ends here, said like a first page that did not load.
    m_firstPageFailure = u"查询失败：搜索地址无法载入"_s;
    m_firstPageDetail = address + u"\n"_s + why;
    setPhase(Phase::Ended);
    m_status.setActivity(m_firstPageFailure, m_firstPageDetail);
    setSearchEnabled(true);
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::FirstPageFailed;
    outcome.status = m_firstPageFailure;
    outcome.detail = m_firstPageDetail;
    outcome.searchAddress = m_searchUrl;
    announceEnd(outcome);
}

void SearchRun::setProgress(int done, int total)
{
    if (done != m_pagesDone || total != m_pagesTotal) {
        m_pagesDone = done;
        m_pagesTotal = total;
        emit progressChanged(done, total);
    }
    reportProgress();
}

RunProgress SearchRun::progress() const
{
    RunProgress progress;
    if (!running() || !m_engine)
        return progress;
    progress.running = true;
    progress.engine = int(m_part) + 1;
    progress.engines = engineCount();
    progress.engineName = m_engine->displayName();
    int last = 0;
    for (qsizetype index = m_partStart; index < m_pages.size(); ++index) {
        const PageRecord& page = m_pages.at(index);
        last = page.number;
        // A page being walked is still coming in: its rows and its pager are being read.
        if (page.state == PageRecord::State::Loading || m_walking.contains(page.navigation)) {
            progress.loading = true;
            progress.page = page.number;
        } else {
            ++progress.done;
        }
    }
    const int queued = int(m_pageQueue.count());
    if (!progress.loading)
        progress.page = queued > 0 ? last + 1 : 0;
    // The engine's pages are known once its first page is walked: its pager (or the pages built from it)
    // is queued by then.
    const bool known = progress.done > 0;
    if (known)
        progress.pages = progress.done + (progress.loading ? 1 : 0) + queued;
    return progress;
}

void SearchRun::reportProgress()
{
    const RunProgress now = progress();
    if (!now.running)
        return; // how the run ended is said once, when it ends, and stays
    // Each engine has an equal share of the bar; within it, its pages done of those known.
    const int share = 1000 / std::max(1, now.engines);
    const int within = now.pages > 0 ? share * now.done / now.pages : 0;
    m_permille = std::max(m_permille, std::min(1000, share * (now.engine - 1) + within));
    m_status.setRun(RunProgressText(now), m_permille);
}

void SearchRun::announceEnd(const RunOutcome& outcome)
{
    m_status.setRun(RunOutcomeText(outcome, m_results.count()), -1);
    emit runEnded(outcome);
}

void SearchRun::pageDone()
{
    if (m_pagesTotal > 0)
        setProgress(m_pagesDone + 1, m_pagesTotal);
}

void SearchRun::downloadBegin(NavigationId navigation)
{
    if (navigation == m_blankNavigation && m_phase == Phase::Ended && endActivity() != doneText())
        return; // the blank page after a run that has more to say than "done" does not hide it
    if (navigation == m_blankNavigation || pageOf(navigation))
        m_status.setActivity(searchingText());
}

void SearchRun::navigateError(const QString& address, const NavigateFailure& failure, NavigationId navigation)
{
    if (navigation != 0 && navigation == m_firstVisit)
        return; // a home page that did not load stops nothing
    PageRecord* page = pageOf(navigation);
    if (!page || page->state != PageRecord::State::Loading)
        return; // not a page of this run, or one it gave up on
    page->state = PageRecord::State::Failed;
    page->judged = true; // a page that did not load is no answer of the engine's
    if (m_phase != Phase::Ended && m_engine->isCheck(failure)) {
        // The engine answered, with its check: not a network error.
        m_lastFailureDetail = FailureDetail(address, failure);
        m_engineStopDetail = m_lastFailureDetail;
        stopPaging(u"搜索引擎要求验证"_s, RunOutcome::Kind::Challenge);
        reportProgress();
        return;
    }
    m_lastFailureDetail = FailureDetail(address, failure);
    if (page->number == 1) {
        m_firstPageFailure = u"查询失败："_s + FailureReason(failure);
        m_firstPageDetail = m_lastFailureDetail;
    } else {
        ++m_failedPages;
    }
    reportProgress();
}

void SearchRun::downloadComplete(NavigationId navigation)
{
    if (navigation != 0 && navigation == m_firstVisit) {
        firstVisitDone();
        return;
    }
    if (navigation != 0 && navigation == m_blankNavigation) {
        // The blank page that closed the run: the status says how the run ended, the timer stays disarmed.
        if (m_phase == Phase::Ended)
            m_status.setActivity(endActivity(), endDetail());
        return;
    }
    PageRecord* page = currentPage();
    if (!page || page->navigation != navigation || page->state == PageRecord::State::Abandoned)
        return; // not the page the run is on
    if (m_walking.contains(navigation))
        return; // the walk under way reads this very document
    const bool first = page->state == PageRecord::State::Loading;
    if (first)
        page->state = PageRecord::State::Loaded;

    const QPointer<SearchRun> alive(this);
    const quint64 search = m_search;
    const PageRecord walked = *page; // the list of records may change while the walk pumps events
    const int rowsBefore = m_results.count();
    const int queuedBefore = m_pageQueue.count();
    if (walked.state != PageRecord::State::Failed)
        walk(walked);
    else
        m_status.setTally(u"共["_s + QString::number(m_results.count()) + u"个资源]"_s);
    if (!alive || m_search != search)
        return; // a new search began inside the walk: this page is no longer its business
    if (m_results.count() > rowsBefore)
        emit rowsHarvested(walked.number, rowsBefore, m_results.count() - rowsBefore);
    if (!alive || m_search != search)
        return;
    page = pageOf(navigation);
    if (!page)
        return;
    if (first)
        pageDone();
    judgePage(*page, m_results.count() > rowsBefore || m_pageQueue.count() > queuedBefore);
    completionTail();
}

void SearchRun::walk(const PageRecord& page)
{
    const QPointer<SearchRun> alive(this);
    const quint64 search = m_search;
    m_walking.append(page.navigation);
    try {
        if (m_browser.documentNavigation() != page.navigation)
            throw BrowserError("the document is not the page's");
        try {
            m_targets = m_engine->trueAddresses(m_browser);
        } catch (const std::exception&) {
            m_targets.clear(); // its redirects are then no rows
        }
        // Read when the first pager link asks for it: most pages have few such links or none, and a page of
        // many results is not read twice in one go while the window waits.
        m_itemLinks.reset();
        m_unwrapped.reset(); // a link read on an earlier document may lead elsewhere on this one
        // The count is read once; every other value comes from the document at the moment it is read.
        const int count = m_browser.linkCount();
        for (int index = 0; index < count; ++index) {
            visitLink(index, page.number);
            const auto pump = m_pumpEvents; // the pump may replace or destroy the stored one
            if (pump)
                pump();
            if (!alive)
                return;
            if (m_search != search || m_stopped || m_browser.documentNavigation() != page.navigation)
                throw BrowserError("the page was left during its walk");
        }
        m_status.setTally(u"共["_s + QString::number(m_results.count()) + u"个资源]"_s);
    } catch (const std::exception&) {
        // A failing read ends the walk; the rows added so far stay and the tally is left alone.
    }
    m_walking.removeLast();
}

void SearchRun::visitLink(int index, int pageNumber)
{
    const QString address = linkAddress(index);
    if (pageNumber == 1 && !m_secondSearch && m_engine->isPagerLink(address, m_pageAddress))
        queuePagerLink(address);
    if (containsIgnoringAsciiCase(address, "/SOFT/"_L1) && containsIgnoringAsciiCase(address, ".HTM"_L1))
        visitResult(index, pageNumber);
}

void SearchRun::queuePagerLink(const QString& address)
{
    // What a result links to is the result's, whatever it points at: only the engine's pager adds pages.
    if (!m_itemLinks) {
        try {
            m_itemLinks = m_engine->resultItemLinks(m_browser);
        } catch (const std::exception&) {
            m_itemLinks.emplace(); // a browser that keeps no outline has no items to tell apart
        }
    }
    // The links of a result, and the true address behind a result's redirect, are the result's (the href
    // was read by linkAddress just before).
    if (m_unwrapped && (m_itemLinks->contains(m_unwrapped->first) || m_targets.contains(m_unwrapped->first)))
        return;
    // Each result page once: links that differ only in a tracking parameter or a fragment ask for the same
    // page, and the page being walked is in already.
    const int number = m_engine->pageNumberOf(QUrl(address));
    if (number == m_engine->pageNumberOf(m_pageAddress) || m_queuedPageNumbers.contains(number))
        return;
    if (m_pageQueue.count() + 1 >= pageLimit())
        return;
    if (m_pageQueue.append(address)) {
        m_queuedPageNumbers.insert(number);
        if (m_pagesTotal > 0)
            setProgress(m_pagesDone, m_pagesTotal + 1);
    }
}

int SearchRun::pageLimit() const
{
    // The engine's own limit, and the run's where it sets a smaller one.
    const int engineLimit = m_engine->pageLimit();
    return m_pageLimit > 0 ? std::min(engineLimit, m_pageLimit) : engineLimit;
}

void SearchRun::visitResult(int index, int pageNumber)
{
    const QString address = linkAddress(index);
    const int row = m_results.rowOf(address);
    if (row < 0) {
        m_results.append(
            {m_browser.innerText(index), address, pageNumber, m_browser.inHeading(index), m_engine->name()});
        return;
    }
    m_results.addEngine(row, m_engine->name());
    // The engine links each result twice, from the site's name above it and from its title in a heading:
    // the title names the page. The row keeps the address it was listed under.
    if (!m_results.at(row).titled && m_browser.inHeading(index))
        m_results.retitle(row, m_browser.innerText(index));
}

QString SearchRun::linkAddress(int index) const
{
    // The engine may wrap its result links in redirects that hide the target from both checks (and would
    // send a double click through the tracker): the walk sees the target instead.
    const QString address = m_browser.href(index);
    const QString location = m_browser.LocationURL();
    if (location != m_pageLocation) {
        m_pageLocation = location;
        m_pageAddress = QUrl(location);
        m_unwrapped.reset();
    }
    // A link's address is read several times in a row; it is unwrapped once.
    if (!m_unwrapped || m_unwrapped->first != address)
        m_unwrapped.emplace(address, m_engine->linkTarget(address, m_pageAddress, m_targets));
    return m_unwrapped->second;
}

void SearchRun::judgePage(PageRecord& page, bool harvested)
{
    // A page of this run that loaded is judged once.
    if (page.judged || m_phase == Phase::Ended)
        return;
    page.judged = true;
    try {
        switch (m_engine->classify(m_browser)) {
        case PageKind::Challenge:
            m_engineStopDetail = m_browser.LocationURL();
            stopPaging(u"搜索引擎要求验证"_s, RunOutcome::Kind::Challenge);
            return;
        case PageKind::EmptySkeleton:
            // Built page addresses run out where the engine's results do, whether or not the page says so.
            if (page.number > 1 && m_builtPages) {
                endPagingQuietly();
                return;
            }
            // A page the walk found download pages or pager links on is an answer, whatever its markup.
            if (!harvested) {
                m_engineStopDetail = m_browser.LocationURL();
                stopPaging(u"搜索引擎没有返回结果页"_s, RunOutcome::Kind::EmptySkeleton);
            }
            return;
        case PageKind::NoResults:
            // Built page addresses run out where the engine's results do.
            if (page.number > 1 && m_builtPages)
                endPagingQuietly();
            return;
        case PageKind::Results:
            break;
        }
        if (page.number == 1) {
            const QStringList addresses = m_engine->resultAddresses(m_browser);
            m_firstPageAddresses = QSet<QString>(addresses.cbegin(), addresses.cend());
            if (m_pageQueue.count() == 0 && !m_secondSearch)
                queueBuiltPages();
            return;
        }
        // Walked all the same: one row per address, so the first page again lists nothing new.
        if (m_engine->servesPageOneAgain(m_browser, QUrl(page.address), m_firstPageAddresses))
            stopPaging(u"搜索引擎未提供更多页面"_s, RunOutcome::Kind::NoMorePages);
    } catch (const std::exception&) {
        // A browser that cannot tell what the page holds leaves it to the walk alone.
    }
}

void SearchRun::queueBuiltPages()
{
    // An engine whose pages load more results by script carries no pager: its next pages are built.
    const int first = m_engine->pageNumberOf(m_searchUrl);
    const int limit = pageLimit();
    for (int number = first + 1; number < first + limit; ++number) {
        const QString address = m_engine->builtPageAddress(m_searchUrl, number);
        if (address.isEmpty())
            return;
        if (m_pageQueue.append(address)) {
            m_queuedPageNumbers.insert(number);
            m_builtPages = true;
            if (m_pagesTotal > 0)
                setProgress(m_pagesDone, m_pagesTotal + 1);
        }
    }
}

void SearchRun::endPagingQuietly()
{
    // The search has no more results: the run ends when it would have run out, said as done.
    m_secondSearch = true;
    while (m_pageQueue.count() > 0)
        m_pageQueue.removeFirst();
    setProgress(m_pagesDone, m_pagesDone);
}

void SearchRun::stopPaging(const QString& text, RunOutcome::Kind kind)
{
    // The rest of the queue would be more of the same: the run ends when it would have run out.
    m_engineStop = text;
    m_stopKind = kind;
    m_secondSearch = true;
    while (m_pageQueue.count() > 0)
        m_pageQueue.removeFirst();
    setProgress(m_pagesDone, m_pagesDone);
    if (kind != RunOutcome::Kind::NoMorePages && m_offerUrl.isEmpty())
        m_offerUrl = m_searchUrl;
    if (kind != RunOutcome::Kind::NoMorePages && !m_offered) {
        m_offered = true;
        emit browserOfferChanged(true);
    }
}

QString SearchRun::endText() const
{
    if (m_stopped)
        return stoppedText();
    if (!m_summary.isEmpty())
        return m_summary;
    if (!m_firstPageFailure.isEmpty())
        return m_firstPageFailure;
    if (!m_engineStop.isEmpty())
        return m_engineStop;
    if (m_failedPages > 0)
        return u"查询完毕（%1页未能载入）"_s.arg(m_failedPages);
    return doneText();
}

QString SearchRun::endActivity() const
{
    // Over several engines panel 0 keeps its own words and the summary is said beside it (the run's text):
    // done when any engine answered, else why the first one failed. The tooltip gives each engine's reason.
    if (m_stopped || m_summary.isEmpty())
        return endText();
    for (const auto& part : std::as_const(m_partOutcomes))
        if (part.second.kind == RunOutcome::Kind::Finished || part.second.kind == RunOutcome::Kind::NoMorePages)
            return doneText();
    return m_partOutcomes.isEmpty() ? endText() : m_partOutcomes.first().second.status;
}

QString SearchRun::endDetail() const
{
    if (m_stopped)
        return u"已载入 %1 页"_s.arg(pagesLoaded());
    if (!m_summary.isEmpty())
        return m_summaryDetail;
    if (!m_firstPageFailure.isEmpty())
        return m_firstPageDetail;
    // The page that asked for a check, or came empty, is named to the end of the run.
    if (!m_engineStopDetail.isEmpty() && m_stopKind != RunOutcome::Kind::NoMorePages)
        return m_engineStopDetail;
    return m_lastFailureDetail;
}

void SearchRun::completionTail()
{
    if (m_phase == Phase::Ended || m_phase == Phase::Idle)
        return;
    const QString speed = m_speedText ? m_speedText() : QString();
    for (const Speed& entry : speeds) {
        if (speed == entry.text) {
            m_timer.setInterval(entry.period);
            break;
        }
    }
    m_timer.setEnabled(true);
    // A failed first page and an engine that would not answer are said from that completion on; failed later
    // pages and the end of the engine's pages wait for the end of the run.
    if (!m_firstPageFailure.isEmpty())
        m_status.setActivity(m_firstPageFailure, m_firstPageDetail);
    else if (!m_engineStop.isEmpty() && m_stopKind != RunOutcome::Kind::NoMorePages)
        m_status.setActivity(m_engineStop, m_engineStopDetail);
    else
        m_status.setActivity(doneText());

    reportProgress();
    if (m_endsAtLastPage && m_pageQueue.count() == 0) {
        endRun();
        return;
    }
    if (m_stepDue) {
        // The tick came while this page was on its way: a full period has passed since the last navigation,
        // so the next page goes now, and the next tick a full period after it.
        m_stepDue = false;
        m_timer.setEnabled(false);
        m_timer.setEnabled(true);
        step();
    }
}

void SearchRun::pageStep()
{
    if (m_stopped)
        return; // a tick already on its way when the run was stopped
    try {
        const PageRecord* page = currentPage();
        // A page still on its way, or being walked, is never abandoned: the period is the least gap between
        // two loads, and the browser's deadline bounds the wait.
        if (!m_walking.isEmpty() || (page && page->state == PageRecord::State::Loading)) {
            m_stepDue = true;
            return;
        }
        step();
    } catch (const std::exception&) {
        // The paging step drops every error.
    }
}

void SearchRun::step()
{
    m_secondSearch = true;
    setPhase(Phase::Paging);
    if (m_pageQueue.count() == 0) {
        endRun();
        return;
    }
    const QString address = m_pageQueue.line(0);
    navigateTo(address, m_pageLocation);
    // Only a navigation that started gives up its line; a failed one is tried again at the next tick.
    m_pageQueue.removeFirst();
    reportProgress();
}

void SearchRun::navigateTo(const QString& address, const QString& referrer)
{
    const NavigationId navigation = m_browser.NavigateFrom(address, referrer);
    if (PageRecord* page = currentPage(); page && page->state == PageRecord::State::Loading) {
        page->state = PageRecord::State::Abandoned;
        pageDone();
    }
    m_pages.append({int(m_pages.size() - m_partStart) + 1, address, navigation});
}

void SearchRun::loadQueuedPage(int row)
{
    const QString address = m_pageQueue.line(row);
    if (m_phase == Phase::Idle || m_phase == Phase::Ended)
        setPhase(Phase::Paging);
    navigateTo(address, m_pageLocation);
    if (m_pagesTotal > 0)
        setProgress(m_pagesDone, m_pagesTotal + 1);
    reportProgress();
}

RunOutcome SearchRun::partOutcome() const
{
    RunOutcome outcome;
    outcome.kind = !m_firstPageFailure.isEmpty() ? RunOutcome::Kind::FirstPageFailed : m_stopKind;
    outcome.status = endText();
    outcome.detail = endDetail();
    outcome.failedPages = m_failedPages;
    for (qsizetype page = m_partStart; page < m_pages.size(); ++page)
        outcome.pagesLoaded += m_pages.at(page).state == PageRecord::State::Loaded ? 1 : 0;
    outcome.searchAddress = m_searchUrl;
    return outcome;
}

bool SearchRun::startNextPart()
{
    while (m_part + 1 < m_engines.size()) {
        m_partOutcomes.append({m_engine->displayName(), partOutcome()});
        m_engine = m_engines[++m_part].get();
        // What the part before said is its own: the next engine starts afresh, into the same list.
        m_secondSearch = false;
        m_timer.setEnabled(false); // armed again once the engine's first page is in, as for a new search
        m_pageQueue.clear();
        m_phase = Phase::Idle;
        m_stepDue = false;
        m_failedPages = 0;
        m_firstPageFailure.clear();
        m_firstPageDetail.clear();
        m_lastFailureDetail.clear();
        m_engineStop.clear();
        m_engineStopDetail.clear();
        m_stopKind = RunOutcome::Kind::Finished;
        m_firstPageAddresses.clear();
        m_queuedPageNumbers.clear();
        m_builtPages = false;
        m_partStart = m_pages.size();
        const QString address = m_engine->searchAddress(m_query);
        m_searchUrl = QUrl(address);
        m_status.setActivity(searchingText());
        try {
            const NavigationId navigation = loadFirstPage(address);
            m_pages.append({1, address, navigation});
            m_phase = Phase::FirstPage;
            setProgress(m_pagesDone, std::max(m_pagesTotal, m_pagesDone + 1));
            return true;
        } catch (const std::exception& error) {
            m_firstPageFailure = u"查询失败：搜索地址无法载入"_s;
            m_firstPageDetail = address + u"\n"_s + QString::fromUtf8(error.what());
        }
    }
    return false;
}

void SearchRun::summarize()
{
    // Each engine's outcome, short, for panel 0; the whole reason of each for its tooltip.
    m_partOutcomes.append({m_engine->displayName(), partOutcome()});
    QStringList parts;
    QStringList details;
    for (const auto& [engine, outcome] : std::as_const(m_partOutcomes)) {
        QString word;
        // The pages that brought results: a page that repeated page 1 brought nothing.
        const int pages =
            outcome.kind == RunOutcome::Kind::NoMorePages ? std::max(0, outcome.pagesLoaded - 1) : outcome.pagesLoaded;
        switch (outcome.kind) {
        case RunOutcome::Kind::FirstPageFailed:
            word = u"查询失败"_s;
            break;
        case RunOutcome::Kind::Challenge:
            word = u"要求验证"_s;
            break;
        case RunOutcome::Kind::EmptySkeleton:
            word = u"没有返回结果页"_s;
            break;
        case RunOutcome::Kind::Finished:
        case RunOutcome::Kind::NoMorePages:
            word = u"%1页"_s.arg(pages);
            break;
        case RunOutcome::Kind::Stopped:
            word = stoppedText();
            break;
        }
        parts << engine + u' ' + word;
        QString line = engine + u"："_s + outcome.status + u"（%1页）"_s.arg(pages);
        if (!outcome.detail.isEmpty())
            line += u' ' + QString(outcome.detail).replace(u'\n', u' ');
        details << line;
    }
    m_summary = u"查询完毕："_s + parts.join(u" · "_s);
    m_summaryDetail = details.join(u'\n');
}

void SearchRun::endRun()
{
    if (m_phase != Phase::Ended && startNextPart())
        return;
    const bool first = m_phase != Phase::Ended;
    if (first && m_engines.size() > 1)
        summarize();
    setPhase(Phase::Ended);
    m_stepDue = false;
    m_status.setActivity(endActivity(), endDetail());
    m_timer.setEnabled(false);
    setSearchEnabled(true);
    setProgress(0, 0);
    if (first && !m_pages.isEmpty()) {
        RunOutcome outcome = partOutcome();
        if (!m_partOutcomes.isEmpty()) {
            // Over several engines the run stands when any of them answered.
            const bool answered = std::any_of(m_partOutcomes.cbegin(), m_partOutcomes.cend(), [](const auto& part) {
                return part.second.kind == RunOutcome::Kind::Finished ||
                       part.second.kind == RunOutcome::Kind::NoMorePages;
            });
            outcome.kind = answered ? RunOutcome::Kind::Finished : m_partOutcomes.first().second.kind;
            outcome.failedPages = 0;
            outcome.pagesLoaded = 0;
            for (const auto& part : std::as_const(m_partOutcomes)) {
                outcome.failedPages += part.second.failedPages;
                outcome.pagesLoaded += part.second.pagesLoaded;
            }
            outcome.engineCount = int(m_partOutcomes.size());
        }
        outcome.searchAddress = searchAddress();
        announceEnd(outcome);
    }
    restBrowser();
}

void SearchRun::restBrowser()
{
    try {
        m_blankNavigation = m_browser.Navigate(u"about:blank"_s);
    } catch (const std::exception&) {
        // The blank page only rests the browser; a run is over without it.
    }
}

int SearchRun::pagesLoaded() const
{
    int loaded = 0;
    for (const PageRecord& page : m_pages)
        loaded += page.state == PageRecord::State::Loaded ? 1 : 0;
    return loaded;
}

void SearchRun::setPhase(Phase phase)
{
    m_phase = phase;
    if (running() != m_runningSaid) {
        m_runningSaid = running();
        emit runningChanged(m_runningSaid);
    }
}

void SearchRun::stop()
{
    if (!running())
        return;
    m_stopped = true;
    m_stopKind = RunOutcome::Kind::Stopped;
    m_stepDue = false;
    m_timer.setEnabled(false);
    m_pageQueue.clear();
    // The page on its way is given up: its completion, whenever it comes, is no longer the run's.
    if (PageRecord* page = currentPage(); page && page->state == PageRecord::State::Loading)
        page->state = PageRecord::State::Abandoned;
    m_status.setTally(u"共["_s + QString::number(m_results.count()) + u"个资源]"_s);
    setPhase(Phase::Ended);
    m_status.setActivity(endActivity(), endDetail());
    setSearchEnabled(true);
    setProgress(0, 0);
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::Stopped;
    outcome.status = endText();
    outcome.detail = endDetail();
    outcome.failedPages = m_failedPages;
    outcome.pagesLoaded = pagesLoaded();
    outcome.searchAddress = m_searchUrl;
    outcome.engineCount = engineCount();
    announceEnd(outcome);
    // Sending the browser to the blank page also cancels the load under way, so nothing more is asked of the
    // engine.
    restBrowser();
}

} // namespace kestrova
