#pragma once

#include <QString>

namespace kestrova::test {

// Readies this test process for the Chromium browser: a temporary home whose NSS database trusts the
// tests' certificate for 127.0.0.1 (the browser reads ~/.pki/nssdb, so nothing ignores certificate errors),
// and, as root, KESTROVA_CHROMIUM_NO_SANDBOX=1. Done once per process; the home lasts as long as it.
class ChromiumTestHome
{
public:
    // Empty when the browser can be used; else why not (no Chromium-family browser installed, or the
    // database could not be made).
    static QString prepare();
    // Whether a Chromium-family browser is installed at all: tests that need one skip, by name, without.
    static bool browserInstalled();
    static QString notInstalledReason();
};

} // namespace kestrova::test
