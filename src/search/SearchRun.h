#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace kestrova {

class WebBrowser;
class UniqueLineList;
class StatusLine;
class PageTimer;

// The finder's own logic: starting a search, harvesting every completed page and pacing the run
// through the queued result pages. It drives a browser and fills two line lists, the status line and
// the page timer; it holds no widget, so the window only binds its controls to it.
//
// The run listens to the browser's DownloadBegin and DownloadComplete and to the timer's timeout itself;
// whoever binds it must not forward those again. Errors that those handlers do not drop by design (a
// failing Busy read in the completion tail) leave as errorOccurred, never through the event loop.
class SearchRun : public QObject
{
    Q_OBJECT
public:
    SearchRun(WebBrowser& browser, UniqueLineList& results, UniqueLineList& pageQueue, StatusLine& status,
              PageTimer& timer, QObject* parent = nullptr);

    void setSearchHost(const QString& host) { m_searchHost = host; }
    // Where the speed selector's current text is read from, afresh at every idle completion.
    void setSpeedTextSource(std::function<QString()> source) { m_speedText = std::move(source); }
    // Runs between two links of a walk; by default it lets the event loop run so the window stays live.
    void setEventPump(std::function<void()> pump) { m_pumpEvents = std::move(pump); }
    // What a tick does; the window routes it through its hidden second-search button. By default the
    // tick runs pageStep() directly.
    void setTickAction(std::function<void()> action) { m_tickAction = std::move(action); }

    bool secondSearch() const { return m_secondSearch; }
    bool searchEnabled() const { return m_searchEnabled; }
    void setSearchEnabled(bool enabled);

    // The search button: reset the run, build the engine's address and load it.
    void startSearch(const QString& query);
    // Download begin: the activity text.
    void downloadBegin();
    // Download complete: walk the document's links, then the completion tail. Throws what a failing Busy
    // read throws; the walk's own failures are dropped.
    void downloadComplete();
    // A tick of the page timer.
    void tick();
    // The paging step: load the next queued page, or end the run when the queue is empty.
    void pageStep();

signals:
    void searchEnabledChanged(bool enabled);
    // An error no handler of the run may drop; the window shows it in its error report.
    void errorOccurred(const QString& message);

private:
    void visitLink(int index);
    QString resultEntry(int index) const;
    void completionTail();
    template <typename Handler> void reportErrors(Handler handler);

    WebBrowser& m_browser;
    UniqueLineList& m_results;
    UniqueLineList& m_pageQueue;
    StatusLine& m_status;
    PageTimer& m_timer;
    QString m_searchHost = QStringLiteral("cn.bing.com");
    std::function<QString()> m_speedText;
    std::function<void()> m_pumpEvents;
    std::function<void()> m_tickAction;
    bool m_secondSearch = false;
    bool m_searchEnabled = true;
    // Set when a tick ended the run; the completions that follow (the blank page) must not re-arm the timer.
    bool m_runEnded = false;
};

} // namespace kestrova
