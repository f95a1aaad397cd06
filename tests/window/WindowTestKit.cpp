#include "WindowTestKit.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace kestrova::test {

namespace {

#ifdef Q_OS_WIN
// Windows' native settings are the registry, which setPath does not move: this process sees a key of its
// own as HKEY_CURRENT_USER, and the key goes when the test ends.
void keepRegistryAside()
{
    static const std::wstring own = L"Software\\Kestrova tests\\" + std::to_wstring(GetCurrentProcessId());
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, own.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        qFatal("cannot make a registry key of the test's own");
    const LSTATUS overridden = RegOverridePredefKey(HKEY_CURRENT_USER, key);
    RegCloseKey(key);
    if (overridden != ERROR_SUCCESS)
        qFatal("cannot keep the test's settings out of the user's registry");
    qAddPostRoutine([] {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, own.c_str());
    });
}
#endif

// The window keeps its place in the user's settings: every window test keeps its own, in a folder that goes
// with the test.
void keepSettingsAside()
{
    static QTemporaryDir folder;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, folder.path());
#ifdef Q_OS_WIN
    keepRegistryAside();
#endif
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(keepSettingsAside)

void RecordingDesktop::openUrl(const QUrl& url)
{
    opened.append(url);
    log.append(QStringLiteral("open:") + url.toString());
    if (realOpener)
        Desktop::openUrl(url);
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

std::optional<SaveChoice> RecordingDesktop::chooseSaveFile(QWidget*, const QString& suggestedPath, bool someHidden,
                                                           bool shownOnly)
{
    saveOffered.append(suggestedPath);
    saveSomeHidden.append(someHidden);
    saveShownOnly.append(shownOnly);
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
