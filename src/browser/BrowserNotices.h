#pragma once

#include "browser/WebBrowser.h"

#include <deque>

namespace kestrova {

// A browser's DownloadBegin and DownloadComplete reports, which wait for the event loop (never sent from
// inside Navigate) and go out strictly in the order they were made.
class BrowserNotices
{
public:
    explicit BrowserNotices(WebBrowser& browser) : m_browser(browser) {}

    void begin(NavigationId navigation) { post({Kind::Begin, navigation}); }
    void complete(NavigationId navigation) { post({Kind::Complete, navigation}); }
    // Sends every notice still waiting; done before any other notification, so none overtakes them.
    void deliver();

private:
    enum class Kind { Begin, Complete };
    struct Notice
    {
        Kind kind;
        NavigationId navigation;
    };

    void post(Notice notice);

    WebBrowser& m_browser;
    std::deque<Notice> m_waiting;
    bool m_deliveryQueued = false;
};

} // namespace kestrova
