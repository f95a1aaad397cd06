#pragma once

#include <QString>

#include <optional>

namespace kestrova {

// Which browser loads the pages: the system's Chromium, running the pages' scripts, or the light one.
enum class BrowserKind { Chromium, Light };

// Where the window remembers the choice, in the program's settings; kestrova-find reads it there too.
inline constexpr char browserKindKey[] = "browser/kind";

// The words the settings (browser/kind) and both command lines use: "chromium" and "light".
QString browserKindName(BrowserKind kind);
std::optional<BrowserKind> parseBrowserKind(const QString& name);
// Chromium when one is found on this system, the light browser otherwise.
BrowserKind defaultBrowserKind();
// A stored or given name, else the default.
BrowserKind browserKindOr(const QString& name);

} // namespace kestrova
