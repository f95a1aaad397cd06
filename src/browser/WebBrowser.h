#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>

namespace kestrova {

// Raised by every browser read or navigation that fails; callers decide whether to drop or report it.
class BrowserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Everything the finder needs of a web browser, nothing more. Reads always go to the document that is
// current at the moment of the call, so a caller that outlives a page sees the next one.
class WebBrowser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading and returns at once; a new navigation abandons the one under way.
    virtual void Navigate(const QString& address) = 0;
    // True from Navigate until that navigation's DownloadComplete has been reported.
    virtual bool Busy() const = 0;
    // The address of the current document after redirects; empty while there is none.
    virtual QString LocationURL() const = 0;

    // The links of the current document (every A and AREA with an href, in document order).
    // Each throws BrowserError when there is no document or the index is past its end.
    virtual int linkCount() const = 0;
    virtual QString href(int index) const = 0;
    virtual QString innerText(int index) const = 0;

signals:
    void DownloadBegin();
    // A load finished, failed or was abandoned; a failed load leaves a document with no links.
    void DownloadComplete();
    // A request to open a new window; a receiver refuses it by setting cancel to true.
    void NewWindow2(bool& cancel);
};

} // namespace kestrova
