#include "WindowTestKit.h"

namespace kestrova::test {

void RecordingDesktop::openUrl(const QUrl& url)
{
    opened.append(url);
    log.append(QStringLiteral("open:") + url.toString());
}

void RecordingDesktop::showMessage(QWidget* parent, const QString& text)
{
    messages.append(text);
    log.append(QStringLiteral("message:") + text);
    if (realMessageBox)
        Desktop::showMessage(parent, text);
    log.append(QStringLiteral("message closed"));
}

void RecordingDesktop::showError(QWidget*, const QString& text)
{
    errors.append(text);
    log.append(QStringLiteral("error:") + text);
}

void PageFakeBrowser::Navigate(const QString& address)
{
    if (failNavigate)
        throw BrowserError("navigation refused: " + address.toStdString());
    navigations.append(address);
}

bool PageFakeBrowser::Busy() const
{
    if (failBusy)
        throw BrowserError("the browser's busy state cannot be read");
    return busy;
}

const PageFakeBrowser::Link& PageFakeBrowser::link(int index) const
{
    if (index < 0 || index >= links.size())
        throw BrowserError("link index out of range");
    return links.at(index);
}

} // namespace kestrova::test
