#pragma once

#include "browser/BrowserKind.h"
#include "browser/WebBrowser.h"

#include <QPointer>

#include <memory>

namespace kestrova {

class ChromiumBrowser;
class NetworkBrowser;

// The browser the user chose, behind the one interface: Chromium or the light browser, switched between
// navigations. Where Chromium cannot be used (none installed, root, it fails to start) the light browser
// loads the pages instead, the same navigation included, and fellBack says why once. Its navigations are
// numbered afresh whichever browser loads them, so a switch never confuses the run.
class ChosenBrowser : public WebBrowser
{
    Q_OBJECT
public:
    explicit ChosenBrowser(BrowserKind kind, QObject* parent = nullptr);
    ~ChosenBrowser() override;

    // The choice; it takes effect at the next navigation. Choosing Chromium again tries it again.
    void setKind(BrowserKind kind);
    BrowserKind kind() const { return m_kind; }
    // The browser that loads pages now: the light one while Chromium stands aside.
    BrowserKind activeKind() const;
    // Why Chromium stands aside, as said; empty while it does not.
    QString fallbackReason() const { return m_fallbackReason; }

    NavigationId Navigate(const QString& address) override;
    NavigationId NavigateFrom(const QString& address, const QString& referrer) override;
    NavigationId documentNavigation() const override { return m_documentNavigation; }
    bool Busy() const override { return m_busy; }
    QString LocationURL() const override;
    quint64 cookieGeneration() const override;

    int linkCount() const override;
    QString href(int index) const override;
    QString innerText(int index) const override;
    bool inHeading(int index) const override;
    QString documentTitle() const override;
    int elementCount(const QString& selector) const override;
    QString elementText(const QString& selector, int index) const override;
    QString elementAttribute(const QString& selector, int index, const QString& name) const override;
    QStringList elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                        const QString& name) const override;

    // The Chromium browser, made at the first navigation that needs it; null before.
    ChromiumBrowser* chromium() const { return m_chromium.get(); }

signals:
    // The whole sentence, said once each time Chromium has to stand aside.
    void fellBack(const QString& text);

private:
    // The one navigation this browser has under way, and which of the two loads it.
    struct Current
    {
        WebBrowser* inner = nullptr;
        NavigationId innerId = 0;
        NavigationId outerId = 0;
        QString address;
        QString referrer;
        bool begun = false;
    };

    WebBrowser& chromiumOrLight();
    void connectInner(WebBrowser& inner);
    void fallBack(const QString& reason);
    void startFailed(const QString& reason, NavigationId innerId);
    const WebBrowser& reads() const;

    BrowserKind m_kind;
    std::unique_ptr<NetworkBrowser> m_light;
    std::unique_ptr<ChromiumBrowser> m_chromium;
    QString m_fallbackReason;
    quint64 m_fallbacks = 0;

    Current m_current;
    Current m_abandoned; // replaced by m_current; its completion is still to come
    NavigationId m_navigation = 0;
    bool m_busy = false;
    NavigationId m_documentNavigation = 0;
    WebBrowser* m_document = nullptr; // which browser holds the current document
};

} // namespace kestrova
