#pragma once

#include <QString>
#include <QStringList>

namespace kestrova {

// Where the system's Chromium-family browser is, and whether this program may start it.
struct ChromiumInstall
{
    QString program;        // the executable; empty when none was found
    bool noSandbox = false; // started without its sandbox (only as root with KESTROVA_CHROMIUM_NO_SANDBOX=1)
    QString unavailable;    // why it cannot be used; empty when it can

    bool usable() const { return unavailable.isEmpty(); }
};

// The first browser found at run time: chromium, chromium-browser, google-chrome on the PATH (Linux);
// Microsoft Edge, then Google Chrome, from their App Paths in the registry (Windows). The environment
// variable KESTROVA_CHROMIUM names another executable instead.
QString FindChromiumProgram();

// FindChromiumProgram, and the rule for root: Chromium's sandbox refuses to run as root, and the program
// never turns it off for a user, so as root the light browser stands in unless KESTROVA_CHROMIUM_NO_SANDBOX=1
// (for tests only) says otherwise.
ChromiumInstall FindChromium();

// The command line of a hidden browser on a private profile, driven over the pipe.
QStringList ChromiumArguments(const QString& profileFolder, bool noSandbox);

} // namespace kestrova
