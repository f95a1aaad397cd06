/*
 * Carries browser reports and timer ticks into the run and keeps exceptions from leaving it. A
 * signal first meets a lambda that drops it once the session is closed, then goes to the matching
 * route if one is set, or else to the slot of the same name. A route has to call that slot itself,
 * or the run never hears of the event. Each slot that reaches the run does so through guarded(),
 * which checks the closed flag again and reports what is thrown.
 */
#include "search/SearchSession.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace kestrova {

SearchSession::SearchSession(std::unique_ptr<WebBrowser> browser, std::unique_ptr<PageTimer> timer, QObject* parent)
    : QObject(parent), m_browser(std::move(browser)), m_timer(std::move(timer)), m_results(this), m_pageQueue(this),
      m_status(this), m_run(*m_browser, m_results, m_pageQueue, m_status, *m_timer, this)
{
    // Children by name, so whoever holds the session (a test, the window) can find each part.
    m_browser->setParent(this);
    m_browser->setObjectName(u"WebBrowser1Engine"_s);
    m_timer->setParent(this);
    m_timer->setObjectName(u"Timer1"_s);
    m_results.setObjectName(u"ListBox_TitleLines"_s);
    m_pageQueue.setObjectName(u"ListBox_LinkLines"_s);
    m_run.setObjectName(u"SearchRun"_s);

    // m_routes is read when the signal arrives, not when it is connected, so setRoutes() works
    // after construction and may replace a single route, leaving the others on their default.
    connect(m_browser.get(), &WebBrowser::DownloadBegin, this, [this](NavigationId navigation) {
        if (!m_closed)
            m_routes.downloadBegin ? m_routes.downloadBegin(navigation) : downloadBegin(navigation);
    });
    connect(m_browser.get(), &WebBrowser::NavigateError, this,
            [this](const QString& address, const NavigateFailure& failure, NavigationId navigation) {
                if (!m_closed)
                    m_routes.navigateError ? m_routes.navigateError(address, failure, navigation)
                                           : navigateError(address, failure, navigation);
            });
    connect(m_browser.get(), &WebBrowser::DownloadComplete, this, [this](NavigationId navigation) {
        if (!m_closed)
            m_routes.downloadComplete ? m_routes.downloadComplete(navigation) : downloadComplete(navigation);
    });
    connect(m_timer.get(), &PageTimer::timeout, this, [this] {
        if (!m_closed)
            m_routes.tick ? m_routes.tick() : pageStep();
    });
}

SearchSession::~SearchSession()
{
    // The run goes first (a member declared last); the browser must report to nobody while the rest goes.
    m_closed = true;
    // The lambdas read m_routes, which is destroyed before the browser and the timer are, so a
    // late signal must find no connection.
    m_browser->disconnect(this);
    m_timer->disconnect(this);
}

// Nothing is rolled back after a throw: the run keeps whatever state the step had reached. The
// closed flag is checked on entry only, so close() called from inside a step does not interrupt
// it.
template <typename Step> void SearchSession::guarded(Step&& step)
{
    if (m_closed)
        return;
    try {
        step();
    } catch (const std::exception& error) {
        emit errorReported(QString::fromUtf8(error.what()));
    } catch (...) {
        emit errorReported(u"Unknown error"_s);
    }
}

void SearchSession::startSearch(const QString& query)
{
    guarded([&] { m_run.startSearch(query); });
}

void SearchSession::downloadBegin(NavigationId navigation)
{
    guarded([&] { m_run.downloadBegin(navigation); });
}

void SearchSession::navigateError(const QString& address, const NavigateFailure& failure, NavigationId navigation)
{
    guarded([&] { m_run.navigateError(address, failure, navigation); });
}

void SearchSession::downloadComplete(NavigationId navigation)
{
    guarded([&] { m_run.downloadComplete(navigation); });
}

void SearchSession::pageStep()
{
    guarded([&] { m_run.pageStep(); });
}

void SearchSession::loadQueuedPage(int row)
{
    guarded([&] { m_run.loadQueuedPage(row); });
}

void SearchSession::setSearchEnabled(bool enabled)
{
    guarded([&] { m_run.setSearchEnabled(enabled); });
}

void SearchSession::stop()
{
    guarded([&] { m_run.stop(); });
}

// Does not end the run: its phase and rows stay as they are and no outcome is asked of it. Call
// stop() first if the run should end properly, since guarded() refuses it afterwards.
void SearchSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer->setEnabled(false);
}

} // namespace kestrova
