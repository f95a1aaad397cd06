#pragma once

#include <QString>

namespace kestrova {

// What the program says about its browsers, in one place.
namespace BrowserTexts {

// The choice's two items, in the order the window lists them.
QString chromiumName();
QString lightName();

// Why the light browser stands in for Chromium.
QString chromiumNotFound();
QString chromiumAsRoot();
QString chromiumFailedToStart(const QString& detail);
// The whole sentence shown once: the reason, then what happens instead.
QString fallback(const QString& reason);

} // namespace BrowserTexts

} // namespace kestrova
