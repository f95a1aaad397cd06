#pragma once

#include "browser/WebBrowser.h"
#include "window/Desktop.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace kestrova::test {

// Records what the window asks of the desktop instead of launching a browser or blocking on a box.
// Every request also lands in one log, in order, so tests can tell what came first.
class RecordingDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    QStringList messages;
    QStringList errors;
    QStringList log;
    // When set, showMessage runs the real modal box and this runs while it is up.
    std::function<void()> whileMessageShown;
    bool realMessageBox = false;

    void openUrl(const QUrl& url) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
};

// A browser that holds one scripted page and records navigations; no network.
class PageFakeBrowser : public WebBrowser
{
    Q_OBJECT
public:
    struct Link
    {
        QString href;
        QString text;
    };

    QStringList navigations;
    QList<Link> links;
    bool busy = false;
    bool failNavigate = false;
    bool failBusy = false;

    void Navigate(const QString& address) override;
    bool Busy() const override;
    int linkCount() const override { return static_cast<int>(links.size()); }
    QString href(int index) const override { return link(index).href; }
    QString innerText(int index) const override { return link(index).text; }

    // Reports the current page as loaded.
    void complete() { emit DownloadComplete(); }

private:
    const Link& link(int index) const;
};

// A control of the window by its object name; fails the test when it is missing.
template <typename T> T* control(const QWidget& form, const char* name)
{
    auto* found = form.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace kestrova::test
