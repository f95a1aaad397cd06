#include "browser/BrowserNotices.h"

namespace kestrova {

void BrowserNotices::post(Notice notice)
{
    m_waiting.push_back(notice);
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    // Dropped with the browser, which owns this queue.
    QMetaObject::invokeMethod(
        &m_browser,
        [this] {
            m_deliveryQueued = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void BrowserNotices::deliver()
{
    // Taken off the queue before it goes out: a receiver may navigate, which adds notices, or make
    // another notification, which delivers the rest first.
    while (!m_waiting.empty()) {
        const Notice notice = m_waiting.front();
        m_waiting.pop_front();
        if (notice.kind == Kind::Begin)
            emit m_browser.DownloadBegin(notice.navigation);
        else
            emit m_browser.DownloadComplete(notice.navigation);
    }
}

} // namespace kestrova
