#include "WindowTestKit.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace kestrova::test {

namespace {

// The window keeps its place in the user's settings: every window test keeps its own, in a folder that goes
// with the test.
void keepSettingsAside()
{
    static QTemporaryDir folder;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, folder.path());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepSettingsAside)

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

std::optional<SaveChoice> RecordingDesktop::chooseSaveFile(QWidget*, const QString& suggestedPath, bool someHidden)
{
    saveOffered.append(suggestedPath);
    saveSomeHidden.append(someHidden);
    log.append(QStringLiteral("save:") + suggestedPath);
    return saveAnswer;
}

bool appendEntry(ResultList& results, const QString& entry, int page)
{
    const qsizetype at = entry.lastIndexOf(QStringLiteral("<|>"));
    if (at < 0)
        return results.append({entry, {}, page});
    return results.append({entry.left(at), entry.mid(at + 3), page});
}

} // namespace kestrova::test
