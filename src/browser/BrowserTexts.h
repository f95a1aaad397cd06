#pragma once

#include <QString>

namespace kestrova {

// What the program says about its browsers, in one place.
namespace BrowserTexts {

// Why the light browser stands in for Chromium.
QString chromiumNotFound();
QString chromiumAsRoot();
QString chromiumFailedToStart(const QString& detail);
// The whole sentence shown once: the reason, then what happens instead.
QString fallback(const QString& reason);

} // namespace BrowserTexts

} // namespace kestrova
