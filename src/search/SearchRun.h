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
class SearchRun : public QObject
{
    Q_OBJECT
public:
    SearchRun(WebBrowser& browser, UniqueLineList& results, UniqueLineList& pageQueue, StatusLine& status,
              PageTimer& timer, QObject* parent = nullptr);

    void setSearchHost(const QString& host) { m_searchHost = host; }
    // Where the speed selector's current text is read from, afresh at every idle completion.
    void setSpeedTextSource(std::function<QString()> source) { m_speedText = std::move(source); }
    // Runs between two links of a walk; production lets the event loop run so the window stays live.
    void setEventPump(std::function<void()> pump) { m_pumpEvents = std::move(pump); }
    // What a tick does; the window routes it through its hidden second-search button.
    void setTickAction(std::function<void()> action) { m_tickAction = std::move(action); }

    bool secondSearch() const { return m_secondSearch; }
    bool searchEnabled() const { return m_searchEnabled; }
    void setSearchEnabled(bool enabled);

    // The search button: reset the run, build the engine's address and load it.
    void startSearch(const QString& query);
    // Download begin: the activity text.
    void downloadBegin();
    // Download complete: walk the document's links, then the completion tail.
    void downloadComplete();
    // A tick of the page timer.
    void tick();
    // The paging step: load the next queued page, or end the run when the queue is empty.
    void pageStep();

    // Speed selector text to period in milliseconds; 0 for a text that names no speed.
    static int periodForSpeed(const QString& speedText);

signals:
    void searchEnabledChanged(bool enabled);

private:
    void walkLinks();
    void completionTail();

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
    bool m_endingRun = false;
};

} // namespace kestrova
