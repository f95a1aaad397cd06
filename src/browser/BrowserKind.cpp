/*
 * Maps a browser choice to its settings word and back, with a look for Chromium on the system
 * deciding when the word is unknown.
 */
#include "browser/BrowserKind.h"

#include "browser/ChromiumFinder.h"

using namespace Qt::StringLiterals;

namespace kestrova {

QString browserKindName(BrowserKind kind)
{
    return kind == BrowserKind::Chromium ? u"chromium"_s : u"light"_s;
}

std::optional<BrowserKind> parseBrowserKind(const QString& name)
{
    if (name == u"chromium"_s)
        return BrowserKind::Chromium;
    if (name == u"light"_s)
        return BrowserKind::Light;
    return std::nullopt;
}

BrowserKind defaultBrowserKind()
{
    return FindChromiumProgram().isEmpty() ? BrowserKind::Light : BrowserKind::Chromium;
}

BrowserKind browserKindOr(const QString& name)
{
    // The default is worked out first, even for a name that parses.
    return parseBrowserKind(name).value_or(defaultBrowserKind());
}

} // namespace kestrova
