#include "FakeBrowser.h"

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

void FakeBrowser::clearDocument()
{
    m_document.reset();
    m_location.clear();
}

void FakeBrowser::finishNavigation()
{
    m_document = m_pages.value(m_pending);
    m_location = m_pending;
    m_busy = false;
    emit DownloadComplete();
}

void FakeBrowser::failNavigation(const NavigateFailure& failure)
{
    emit NavigateError(m_pending, failure);
    m_document = QList<FakeLink>();
    m_location = m_pending;
    m_busy = false;
    emit DownloadComplete();
}

void FakeBrowser::reportComplete()
{
    emit DownloadComplete();
}

void FakeBrowser::Navigate(const QString& address)
{
    if (m_navigateFails)
        throw BrowserError("navigation refused: " + address.toStdString());
    if (m_busy)
        QMetaObject::invokeMethod(this, &WebBrowser::DownloadComplete, Qt::QueuedConnection);
    m_navigations.append(address);
    m_referrers.append(QString());
    m_pending = address;
    m_busy = true;
    emit DownloadBegin();
}

void FakeBrowser::NavigateFrom(const QString& address, const QString& referrer)
{
    Navigate(address);
    m_referrers.last() = referrer;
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
