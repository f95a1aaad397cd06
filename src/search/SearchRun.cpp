#include "search/SearchRun.h"

#include "browser/WebBrowser.h"
#include "search/EncodeQuery.h"
#include "search/EngineRedirect.h"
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
    m_pageQueue.clear();
    m_results.clear();
    m_pageUnderWay = false;
    setProgress(0, 0);
    const QString address = SearchAddress(m_searchHost, query);
    try {
        m_browser.Navigate(address);
        m_pageUnderWay = true;
        setProgress(0, 1);
    } catch (const std::exception&) {
        // A search that cannot start stays silent; editing the query enables the button again.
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
    m_status.setActivity(searchingText());
}

void SearchRun::downloadComplete()
{
    const QPointer<SearchRun> alive(this);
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
        }
        m_status.setTally(u"共["_s + QString::number(m_results.count()) + u"个资源]"_s);
    } catch (const std::exception&) {
        // A failing read ends the walk; the lines appended so far stay and the tally is left alone.
    }
    completionTail();
}

void SearchRun::visitLink(int index)
{
    // Each value is read afresh where it is used.
    if (linkAddress(index).contains(u"&first=") && !m_secondSearch) {
        const bool room = m_pageLimit <= 0 || m_pageQueue.count() + 1 < m_pageLimit;
        if (room && !m_pageQueue.contains(linkAddress(index))) {
            m_pageQueue.append(linkAddress(index));
            if (m_pagesTotal > 0)
                setProgress(m_pagesDone, m_pagesTotal + 1);
        }
    }
    if (containsIgnoringAsciiCase(linkAddress(index), "/SOFT/"_L1)) {
        if (containsIgnoringAsciiCase(linkAddress(index), ".HTM"_L1)) {
            if (!m_results.contains(resultEntry(index)))
                m_results.append(resultEntry(index));
        }
    }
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

void SearchRun::completionTail()
{
    if (m_browser.Busy())
        return;
    if (m_pageUnderWay) {
        // Counted once, however many times the page reports completion.
        m_pageUnderWay = false;
        setProgress(m_pagesDone + 1, m_pagesTotal);
    }
    if (m_runEnded) {
        // The blank page that closed the run: keep the timer disarmed, only settle the status.
        m_status.setActivity(doneText());
        return;
    }
    for (const Speed& speed : speeds) {
        if ((m_speedText ? m_speedText() : QString()) == speed.text) {
            m_timer.setInterval(speed.period);
            break;
        }
    }
    m_timer.setEnabled(true);
    m_status.setActivity(doneText());
}

void SearchRun::pageStep()
{
    try {
        m_secondSearch = true;
        if (m_pageQueue.count() > 0) {
            const QString address = m_pageQueue.line(0);
            m_browser.Navigate(address);
            // Only a navigation that started gives up its line; a failed one is tried again next tick.
            m_pageQueue.removeFirst();
            // A page still loading when the next tick comes is left behind: it is done all the same.
            if (m_pageUnderWay && m_pagesTotal > 0)
                setProgress(m_pagesDone + 1, m_pagesTotal);
            m_pageUnderWay = m_pagesTotal > 0;
        } else {
            m_status.setActivity(doneText());
            m_timer.setEnabled(false);
            setSearchEnabled(true);
            m_runEnded = true;
            m_pageUnderWay = false;
            setProgress(0, 0);
            m_browser.Navigate(u"about:blank"_s);
        }
    } catch (const std::exception&) {
        // The paging step drops every error.
    }
}

} // namespace kestrova
