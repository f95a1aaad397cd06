/*
 * Plays a browser whose pages, failures and timing are set by the test. Starting a navigation only
 * records the address, takes a new number and sets the busy flag; the old document stays readable
 * until the load is finished or failed. Reports wait in m_abandonedDue and m_beginDue until
 * deliverPending sends them, from the event loop or just before the load ends. Link reads are
 * recorded and run the hook before they look at the document.
 */
#include "FakeBrowser.h"

#include <utility>

namespace kestrova::test {

void FakeBrowser::setPage(const QString& address, const QList<FakeLink>& links)
{
    m_pages.insert(address, links);
}

void FakeBrowser::setDocument(const QList<FakeLink>& links)
{
    m_document = links;
}

void FakeBrowser::setDocument(const QString& address, const QList<FakeLink>& links)
{
    m_location = address;
    m_document = links;
}

void FakeBrowser::moveTo(const QString& address, const QList<FakeLink>& links)
{
    // Draws on the same counter as Navigate, so this number never matches one a caller was given.
    m_documentId = ++m_lastId;
    m_location = address;
    m_document = links;
}

void FakeBrowser::clearDocument()
{
    m_document.reset();
    m_location.clear();
}

void FakeBrowser::deliverPending()
{
    // The list is emptied before emitting, so a slot that navigates again adds to a fresh list and
    // nothing is reported twice.
    for (const NavigationId abandoned : std::exchange(m_abandonedDue, {}))
        emit DownloadComplete(abandoned);
    if (const NavigationId begun = std::exchange(m_beginDue, 0))
        emit DownloadBegin(begun);
}

void FakeBrowser::finishNavigation()
{
    deliverPending();
    m_document = m_pages.value(m_pending);
    m_documentId = m_pendingId;
    m_location = m_redirects.value(m_pending, m_pending);
    m_busy = false;
    emit DownloadComplete(m_pendingId);
}

void FakeBrowser::failNavigation(const NavigateFailure& failure)
{
    deliverPending();
    // Listeners hear of the error while the browser is still busy and the old document is in
    // place.
    emit NavigateError(m_pending, failure, m_pendingId);
    m_document = QList<FakeLink>();
    m_documentId = m_pendingId;
    m_location = m_pending;
    m_busy = false;
    emit DownloadComplete(m_pendingId);
}

void FakeBrowser::reportComplete()
{
    deliverPending();
    emit DownloadComplete(documentNavigation());
}

NavigationId FakeBrowser::Navigate(const QString& address)
{
    return NavigateFrom(address, QString());
}

NavigationId FakeBrowser::NavigateFrom(const QString& address, const QString& referrer)
{
    if (m_navigateFails)
        throw BrowserError("navigation refused: " + address.toStdString());
    if (m_busy) {
        m_abandonedDue.append(m_pendingId);
        // If navigation 2 starts before the begin of 1 was delivered, listeners hear complete 1,
        // then begin 2.
        if (m_beginDue == m_pendingId)
            m_beginDue = 0; // never begun as far as anyone heard: its completion says it all
    }
    const NavigationId navigation = ++m_lastId;
    m_navigations.append(address);
    m_referrers.append(referrer);
    m_pending = address;
    m_pendingId = navigation;
    m_busy = true;
    m_beginDue = navigation;
    // All state is set by now, so the hook may even finish the load before the caller has its
    // number.
    if (m_navigateHook)
        m_navigateHook(address, navigation);
    // Queued, so that the caller normally holds the returned number before DownloadBegin arrives.
    QMetaObject::invokeMethod(this, &FakeBrowser::deliverPending, Qt::QueuedConnection);
    return navigation;
}

bool FakeBrowser::Busy() const
{
    if (m_busyFails)
        throw BrowserError("busy state unavailable");
    return m_busy;
}

void FakeBrowser::beforeRead(Read kind, int index) const
{
    if (m_recordReads)
        m_reads.append({kind, index});
    if (m_readHook)
        m_readHook(kind, index);
}

int FakeBrowser::linkCount() const
{
    beforeRead(Read::LinkCount, -1);
    if (!m_document)
        throw BrowserError("no document");
    return static_cast<int>(m_document->size());
}

const FakeLink& FakeBrowser::link(Read kind, int index) const
{
    beforeRead(kind, index);
    if (!m_document)
        throw BrowserError("no document");
    // With five links and m_failFrom at 2, links 0 and 1 can be read and 2 to 4 throw.
    if (index < 0 || index >= m_document->size() || (m_failFrom >= 0 && index >= m_failFrom))
        throw BrowserError("link index past the end of the document");
    return m_document->at(index);
}

QString FakeBrowser::href(int index) const
{
    return link(Read::Href, index).href;
}

QString FakeBrowser::innerText(int index) const
{
    return link(Read::InnerText, index).text;
}

bool FakeBrowser::inHeading(int index) const
{
    return link(Read::InHeading, index).inHeading;
}

} // namespace kestrova::test
