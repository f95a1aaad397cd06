/*
 * Locates a browser executable, decides whether this process may run it, and builds the command
 * line to start it with. FindChromium calls FindChromiumProgram and then applies the root check.
 * Nothing is cached, so each call looks at the environment and the installed programs again.
 */
#include "browser/ChromiumFinder.h"

#include "browser/BrowserTexts.h"

#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// The isFile test matters because directories usually carry the execute bit too.
bool isExecutable(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

#ifdef Q_OS_WIN
// The installer of each browser registers its executable under App Paths, per machine or per user.
QString appPath(const QString& executable)
{
    // The per-user entry is tried first, so it wins over a machine-wide one; an entry whose file
    // is gone is passed over.
    for (const QString& root : {u"HKEY_CURRENT_USER"_s, u"HKEY_LOCAL_MACHINE"_s}) {
        const QSettings key(root + u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"_s + executable,
                            QSettings::NativeFormat);
        const QString path = key.value(u"Default"_s).toString();
        if (!path.isEmpty() && isExecutable(path))
            return path;
    }
    return {};
}
#endif

} // namespace

QString FindChromiumProgram()
{
    const QString chosen = qEnvironmentVariable("KESTROVA_CHROMIUM");
    // A set variable is final: if it names no executable file the result is empty, with no
    // fallback to the installed browsers.
    if (!chosen.isEmpty())
        return isExecutable(chosen) ? QFileInfo(chosen).absoluteFilePath() : QString();
#ifdef Q_OS_WIN
    for (const QString& executable : {u"msedge.exe"_s, u"chrome.exe"_s})
        if (const QString path = appPath(executable); !path.isEmpty())
            return path;
    return {};
#else
    for (const QString& name : {u"chromium"_s, u"chromium-browser"_s, u"google-chrome"_s})
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    return {};
#endif
}

ChromiumInstall FindChromium()
{
    ChromiumInstall install;
    install.program = FindChromiumProgram();
    if (install.program.isEmpty()) {
        install.unavailable = BrowserTexts::chromiumNotFound();
        return install;
    }
#ifdef Q_OS_UNIX
    // The effective user id decides, so a setuid-root start counts as root. The program path stays
    // filled when unavailable is set, so callers must test usable(), not the path.
    if (::geteuid() == 0) {
        if (qEnvironmentVariable("KESTROVA_CHROMIUM_NO_SANDBOX") == u"1"_s)
            install.noSandbox = true;
        else
            install.unavailable = BrowserTexts::chromiumAsRoot();
    }
#endif
    return install;
}

QStringList ChromiumArguments(const QString& profileFolder, bool noSandbox)
{
    // The debugging pipe switch makes the browser talk on descriptors 3 and 4, which
    // DevToolsPipe::start puts in place. Each entry is one whole argument, so a profile path with
    // spaces needs no quoting.
    QStringList arguments{
        u"--headless=new"_s,
        u"--remote-debugging-pipe"_s,
        u"--user-data-dir="_s + profileFolder,
        u"--no-first-run"_s,
        u"--no-default-browser-check"_s,
        // Without these it reaches out to Google's services on its own.
        u"--disable-background-networking"_s,
        u"--disable-component-update"_s,
        u"--disable-sync"_s,
        u"--disable-default-apps"_s,
        u"--disable-extensions"_s,
        u"--disable-gpu"_s,
        u"--disable-quic"_s,
        u"--mute-audio"_s,
        u"--lang=zh-CN"_s,
        u"--disable-notifications"_s,
        u"--deny-permission-prompts"_s,
        u"--password-store=basic"_s,
        u"--use-mock-keychain"_s,
    };
    if (noSandbox)
        arguments.append(u"--no-sandbox"_s);
    arguments.append(u"about:blank"_s);
    return arguments;
}

} // namespace kestrova
