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

bool appendEntry(ResultList& results, const QString& entry, int page)
{
    const qsizetype at = entry.lastIndexOf(QStringLiteral("<|>"));
    if (at < 0)
        return results.append({entry, {}, page});
    return results.append({entry.left(at), entry.mid(at + 3), page});
}

} // namespace kestrova::test
