#include "search/SearchRun.h"

#include "browser/WebBrowser.h"
#include "search/EncodeQuery.h"
#include "search/EngineRedirect.h"
#include "search/FailureText.h"
#include "search/PageTimer.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"

#include <QCoreApplication>
#include <QPointer>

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

SearchRun::SearchRun(WebBrowser& browser, UniqueLineList& results, UniqueLineList& pageQueue, StatusLine& status,
                     PageTimer& timer, QObject* parent)
    : QObject(parent), m_browser(browser), m_results(results), m_pageQueue(pageQueue), m_status(status), m_timer(timer),
      m_pumpEvents([] { QCoreApplication::processEvents(); })
{}

void SearchRun::setSearchEnabled(bool enabled)
{
    if (enabled == m_searchEnabled)
        return;
    m_searchEnabled = enabled;
    emit searchEnabledChanged(enabled);
}

void SearchRun::startSearch(const QString& query)
{
    setSearchEnabled(false);
    m_status.setActivity(searchingText());
    m_secondSearch = false;
    // A timer left armed by the previous run would tick into this one before its first page is in,
    // find the queue empty and end it: every run starts from a disarmed timer.
    m_timer.setEnabled(false);
    m_runEnded = false;
    ++m_search;
    m_pageQueue.clear();
    m_results.clear();
    m_headingRows.clear();
    m_page = 0;
    m_failedPages = 0;
    m_firstPageFailure.clear();
    m_firstPageDetail.clear();
    m_lastFailureDetail.clear();
    m_pageUnderWay = false;
    setProgress(0, 0);
    const QString address = SearchAddress(m_searchHost, query);
    m_searchUrl = QUrl(address);
    try {
        const bool abandons = browserBusy();
        m_browser.Navigate(address);
        if (abandons)
            ++m_abandoned;
        m_page = 1;
        m_pageUnderWay = true;
        setProgress(0, 1);
    } catch (const std::exception&) {
        // A search that cannot start stays silent; editing the query enables the button again.
    }
}

bool SearchRun::browserBusy() const
{
    try {
        return m_browser.Busy();
    } catch (const std::exception&) {
        return false;
    }
}

void SearchRun::setProgress(int done, int total)
{
    if (done == m_pagesDone && total == m_pagesTotal)
        return;
    m_pagesDone = done;
    m_pagesTotal = total;
    emit progressChanged(done, total);
}

void SearchRun::downloadBegin()
{
    // After the end of a run that has more to say than "done", the blank page does not hide it.
    if (m_runEnded && endText() != doneText())
        m_status.setActivity(endText(), endDetail());
    else
        m_status.setActivity(searchingText());
}

void SearchRun::navigateError(const QString& address, const NavigateFailure& failure)
{
    if (!m_pageUnderWay)
        return; // not a result page of this run (the blank page, or a page loaded by hand)
    m_lastFailureDetail = FailureDetail(address, failure);
    if (m_page == 1 && !m_secondSearch) {
        m_firstPageFailure = u"查询失败："_s + FailureReason(failure);
        m_firstPageDetail = m_lastFailureDetail;
    } else {
        ++m_failedPages;
    }
}

void SearchRun::downloadComplete()
{
    const QPointer<SearchRun> alive(this);
    if (m_abandoned > 0 && browserBusy()) {
        // The report of a navigation this run gave up: the document is still the one it replaces.
        --m_abandoned;
        return;
    }
    const quint64 search = m_search;
    const int rowsBefore = m_results.count();
    const int page = m_page;
    try {
        // The count is read once; every other value comes from the document current at that moment, so a
        // walk that outlives its page goes on over the next one and stops at the first read that fails.
        const int count = m_browser.linkCount();
        for (int index = 0; index < count; ++index) {
            visitLink(index);
            const auto pump = m_pumpEvents; // the pump may replace or destroy the stored one
            if (pump)
                pump();
            if (!alive)
                return;
            if (m_search != search)
                return; // a new search began inside the walk: this page is no longer its business
        }
        m_status.setTally(u"共["_s + QString::number(m_results.count()) + u"个资源]"_s);
    } catch (const std::exception&) {
        // A failing read ends the walk; the lines appended so far stay and the tally is left alone.
    }
    if (m_search == search && m_results.count() > rowsBefore)
        emit rowsHarvested(page, rowsBefore, m_results.count() - rowsBefore);
    if (!alive)
        return;
    completionTail();
}

void SearchRun::visitLink(int index)
{
    // Each value is read afresh where it is used.
    if (linkAddress(index).contains(u"&first=") && !m_secondSearch && leadsToThisEngine(linkAddress(index))) {
        const bool room = m_pageLimit <= 0 || m_pageQueue.count() + 1 < m_pageLimit;
        if (room && !m_pageQueue.contains(linkAddress(index))) {
            m_pageQueue.append(linkAddress(index));
            if (m_pagesTotal > 0)
                setProgress(m_pagesDone, m_pagesTotal + 1);
        }
    }
    if (containsIgnoringAsciiCase(linkAddress(index), "/SOFT/"_L1)) {
        if (containsIgnoringAsciiCase(linkAddress(index), ".HTM"_L1))
            visitResult(index);
    }
}

void SearchRun::visitResult(int index)
{
    const int row = m_results.rowOf(linkAddress(index));
    if (row < 0) {
        const QString entry = resultEntry(index);
        if (m_results.append(entry, linkAddress(index)) && m_browser.inHeading(index))
            m_headingRows.insert(m_results.count() - 1);
        return;
    }
    // The engine links each result twice, from the site's name above it and from its title in a heading:
    // the title names the page.
    if (!m_headingRows.contains(row) && m_browser.inHeading(index)) {
        // Only the text: the row keeps the address it was listed under, which never holds the delimiter.
        const QString held = m_results.line(row);
        m_results.replaceLine(row, m_browser.innerText(index) + held.sliced(held.lastIndexOf(u"<|>"_s)));
        m_headingRows.insert(row);
    }
}

bool SearchRun::leadsToThisEngine(const QString& address) const
{
    // The engine's own pager links are relative, so they resolve to the host of the page being walked; a
    // link elsewhere that merely holds "&first=" is some other site's page.
    const QString host = QUrl(address).host();
    return !host.isEmpty() && host == m_pageAddress.host();
}

QString SearchRun::linkAddress(int index) const
{
    // The engine wraps its result links in click-tracking addresses that hide the target from both checks
    // (and would send a double click through the tracker): the walk sees the target instead.
    const QString address = m_browser.href(index);
    const QString location = m_browser.LocationURL();
    if (location != m_pageLocation) {
        m_pageLocation = location;
        m_pageAddress = QUrl(location);
        m_unwrapped.reset();
    }
    // A link's address is read several times in a row; it is unwrapped once.
    if (!m_unwrapped || m_unwrapped->first != address)
        m_unwrapped.emplace(address, UnwrapEngineRedirect(address, m_pageAddress));
    return m_unwrapped->second;
}

QString SearchRun::resultEntry(int index) const
{
    const QString text = m_browser.innerText(index);
    const QString address = linkAddress(index);
    return text + u"<|>"_s + address;
}

QString SearchRun::endText() const
{
    if (!m_firstPageFailure.isEmpty())
        return m_firstPageFailure;
    if (m_failedPages > 0)
        return u"查询完毕（%1页未能载入）"_s.arg(m_failedPages);
    return doneText();
}

QString SearchRun::endDetail() const
{
    return m_firstPageFailure.isEmpty() ? m_lastFailureDetail : m_firstPageDetail;
}

void SearchRun::completionTail()
{
    if (m_browser.Busy())
        return;
    if (m_pageUnderWay) {
        // Counted once, however many times the page reports completion, loaded or failed.
        m_pageUnderWay = false;
        setProgress(m_pagesDone + 1, m_pagesTotal);
    }
    if (m_runEnded) {
        // The blank page that closed the run: keep the timer disarmed, only settle the status.
        m_status.setActivity(endText(), endDetail());
        return;
    }
    for (const Speed& speed : speeds) {
        if ((m_speedText ? m_speedText() : QString()) == speed.text) {
            m_timer.setInterval(speed.period);
            break;
        }
    }
    m_timer.setEnabled(true);
    // A failed first page is said from its completion on; other failures wait for the end of the run.
    if (!m_firstPageFailure.isEmpty())
        m_status.setActivity(m_firstPageFailure, m_firstPageDetail);
    else
        m_status.setActivity(doneText());
}

void SearchRun::pageStep()
{
    try {
        // A page still on its way is never abandoned: the period is the least gap between two loads, and the
        // browser's deadline bounds the wait.
        if (m_pageUnderWay)
            return;
        m_secondSearch = true;
        if (m_pageQueue.count() > 0) {
            const QString address = m_pageQueue.line(0);
            m_browser.NavigateFrom(address, m_pageLocation);
            // Only a navigation that started gives up its line; a failed one is tried again next tick.
            m_pageQueue.removeFirst();
            ++m_page;
            m_pageUnderWay = m_pagesTotal > 0;
        } else {
            endRun();
        }
    } catch (const std::exception&) {
        // The paging step drops every error.
    }
}

void SearchRun::endRun()
{
    const bool first = !m_runEnded;
    m_status.setActivity(endText(), endDetail());
    m_timer.setEnabled(false);
    setSearchEnabled(true);
    m_runEnded = true;
    m_pageUnderWay = false;
    setProgress(0, 0);
    if (first && m_page > 0) {
        RunOutcome outcome;
        outcome.kind = m_firstPageFailure.isEmpty() ? RunOutcome::Kind::Finished : RunOutcome::Kind::FirstPageFailed;
        outcome.status = endText();
        outcome.detail = endDetail();
        outcome.failedPages = m_failedPages;
        outcome.searchAddress = m_searchUrl;
        emit runEnded(outcome);
    }
    m_browser.Navigate(u"about:blank"_s);
}

} // namespace kestrova
