#include "browser/ChosenBrowser.h"

#include "browser/BrowserTexts.h"
#include "browser/ChromiumBrowser.h"
#include "browser/ChromiumFinder.h"
#include "browser/NetworkBrowser.h"

using namespace Qt::StringLiterals;

namespace kestrova {

ChosenBrowser::ChosenBrowser(BrowserKind kind, QObject* parent)
    : WebBrowser(parent), m_kind(kind), m_light(std::make_unique<NetworkBrowser>())
{
    connectInner(*m_light);
}

ChosenBrowser::~ChosenBrowser()
{
    // Both go without a word to anyone.
    m_light->disconnect(this);
    if (m_chromium)
        m_chromium->disconnect(this);
}

void ChosenBrowser::setKind(BrowserKind kind)
{
    m_kind = kind;
    if (kind == BrowserKind::Chromium) {
        m_fallbackReason.clear(); // chosen again: tried again
        return;
    }
    // Its memory goes back as soon as nothing of it is needed.
    if (m_chromium && m_current.inner != m_chromium.get())
        m_chromium->closeBrowser();
}

BrowserKind ChosenBrowser::activeKind() const
{
    return m_kind == BrowserKind::Light || !m_fallbackReason.isEmpty() ? BrowserKind::Light : BrowserKind::Chromium;
}

void ChosenBrowser::fallBack(const QString& reason)
{
    m_fallbackReason = reason;
    ++m_fallbacks;
    emit fellBack(BrowserTexts::fallback(reason));
}

WebBrowser& ChosenBrowser::chromiumOrLight()
{
    if (activeKind() == BrowserKind::Light)
        return *m_light;
    if (!m_chromium) {
        // Found and allowed to run: what fails after this is said when it fails.
        const ChromiumInstall install = FindChromium();
        if (!install.usable()) {
            fallBack(install.unavailable);
            return *m_light;
        }
        m_chromium = std::make_unique<ChromiumBrowser>();
        connectInner(*m_chromium);
        connect(m_chromium.get(), &ChromiumBrowser::startFailed, this, &ChosenBrowser::startFailed);
    }
    return *m_chromium;
}

void ChosenBrowser::connectInner(WebBrowser& inner)
{
    WebBrowser* const source = &inner;
    connect(source, &WebBrowser::DownloadBegin, this, [this, source](NavigationId id) {
        if (m_current.inner != source || m_current.innerId != id || m_current.begun)
            return;
        m_current.begun = true;
        emit DownloadBegin(m_current.outerId);
    });
    connect(source, &WebBrowser::NavigateError, this,
            [this, source](const QString& address, const NavigateFailure& failure, NavigationId id) {
                if (m_current.inner == source && m_current.innerId == id)
                    emit NavigateError(address, failure, m_current.outerId);
            });
    connect(source, &WebBrowser::DownloadComplete, this, [this, source](NavigationId id) {
        if (m_abandoned.inner == source && m_abandoned.innerId == id) {
            const NavigationId outer = std::exchange(m_abandoned, {}).outerId;
            emit DownloadComplete(outer);
            return;
        }
        if (m_current.inner != source || m_current.innerId != id)
            return;
        const NavigationId outer = m_current.outerId;
        if (source->documentNavigation() == id) {
            m_document = source;
            m_documentNavigation = outer;
        }
        m_current = {};
        m_busy = false;
        emit DownloadComplete(outer);
    });
    connect(source, &WebBrowser::NewWindow2, this, [this](bool& cancel) { emit NewWindow2(cancel); });
}

void ChosenBrowser::startFailed(const QString& reason, NavigationId innerId)
{
    if (m_current.inner != m_chromium.get() || m_current.innerId != innerId)
        return;
    fallBack(reason);
    // The same navigation, loaded by the light browser; its begin was said already.
    m_current.inner = m_light.get();
    m_current.innerId = m_light->NavigateFrom(m_current.address, m_current.referrer);
}

NavigationId ChosenBrowser::Navigate(const QString& address)
{
    return NavigateFrom(address, {});
}

NavigationId ChosenBrowser::NavigateFrom(const QString& address, const QString& referrer)
{
    WebBrowser& target = chromiumOrLight();
    if (m_busy && m_current.inner) {
        // Its completion goes out before the new begin: the browser that had it abandons it now.
        if (m_abandoned.inner) {
            const NavigationId outer = std::exchange(m_abandoned, {}).outerId;
            emit DownloadComplete(outer);
        }
        m_abandoned = m_current;
        if (m_current.inner != &target)
            m_current.inner->Navigate(u"about:blank"_s);
    }
    const NavigationId innerId = target.NavigateFrom(address, referrer);
    m_current = {&target, innerId, ++m_navigation, address, referrer, false};
    m_busy = true;
    return m_current.outerId;
}

QString ChosenBrowser::LocationURL() const
{
    return m_document ? m_document->LocationURL() : QString();
}

quint64 ChosenBrowser::cookieGeneration() const
{
    if (activeKind() == BrowserKind::Light)
        return 0;
    return ((m_chromium ? m_chromium->cookieGeneration() : 0) << 1) | 1;
}

const WebBrowser& ChosenBrowser::reads() const
{
    return m_document ? *m_document : *m_light;
}

int ChosenBrowser::linkCount() const
{
    return reads().linkCount();
}

QString ChosenBrowser::href(int index) const
{
    return reads().href(index);
}

QString ChosenBrowser::innerText(int index) const
{
    return reads().innerText(index);
}

bool ChosenBrowser::inHeading(int index) const
{
    return reads().inHeading(index);
}

QString ChosenBrowser::documentTitle() const
{
    return reads().documentTitle();
}

int ChosenBrowser::elementCount(const QString& selector) const
{
    return reads().elementCount(selector);
}

QString ChosenBrowser::elementText(const QString& selector, int index) const
{
    return reads().elementText(selector, index);
}

QString ChosenBrowser::elementAttribute(const QString& selector, int index, const QString& name) const
{
    return reads().elementAttribute(selector, index, name);
}

QStringList ChosenBrowser::elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                   const QString& name) const
{
    return reads().elementAttributesWithin(scope, scopeIndex, selector, name);
}

} // namespace kestrova
