#pragma once

#include "browser/WebBrowser.h"
#include "search/PageTimer.h"
#include "search/ResultList.h"
#include "search/SearchRun.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kestrova {

// One search at a time, from the query to the last result page: the browser, the result list, the page
// queue, the status line, the page timer and the run, wired together once. The window, kestrova-find and
// the tests all drive a search through it and show what its signals report.
//
// Every entry point runs under one error policy: whatever a step lets through is reported by errorReported
// (the window shows it, the terminal prints it) and never crosses the event loop.
class SearchSession : public QObject
{
    Q_OBJECT
public:
    // Where the browser's reports and the timer's ticks enter; by default straight into the session. The
    // window routes each through its own handler, which calls the session back.
    struct Routes
    {
        std::function<void(NavigationId)> downloadBegin;
        std::function<void(const QString&, const NavigateFailure&, NavigationId)> navigateError;
        std::function<void(NavigationId)> downloadComplete;
        std::function<void()> tick;
    };

    explicit SearchSession(std::unique_ptr<WebBrowser> browser,
                           std::unique_ptr<PageTimer> timer = std::make_unique<PageTimer>(), QObject* parent = nullptr);
    ~SearchSession() override;

    void setRoutes(Routes routes) { m_routes = std::move(routes); }

    WebBrowser& browser() { return *m_browser; }
    ResultList& results() { return m_results; }
    UniqueLineList& pageQueue() { return m_pageQueue; }
    StatusLine& status() { return m_status; }
    PageTimer& timer() { return *m_timer; }
    SearchRun& run() { return m_run; }
    const SearchRun& run() const { return m_run; }

    // Once closed, the session takes no further event and starts nothing: what it found stays readable.
    bool isClosed() const { return m_closed; }

public slots:
    void startSearch(const QString& query);
    void downloadBegin(kestrova::NavigationId navigation);
    void navigateError(const QString& address, const kestrova::NavigateFailure& failure,
                       kestrova::NavigationId navigation);
    void downloadComplete(kestrova::NavigationId navigation);
    void pageStep();
    void loadQueuedPage(int row);
    void setSearchEnabled(bool enabled);
    // Ends the run under way where it stands (SearchRun::stop).
    void stop();
    // Stops taking events: the timer is disarmed and the browser's reports are no longer heard.
    void close();

signals:
    // A step failed in a way no rule of the run covers; the text is the error's own.
    void errorReported(const QString& message);

private:
    template <typename Step> void guarded(Step&& step);

    std::unique_ptr<WebBrowser> m_browser;
    std::unique_ptr<PageTimer> m_timer;
    ResultList m_results;
    UniqueLineList m_pageQueue;
    StatusLine m_status;
    SearchRun m_run; // last: it works on everything above
    Routes m_routes;
    bool m_closed = false;
};

} // namespace kestrova
