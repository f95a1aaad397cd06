/*
 * Reads and writes three remembered choices. On loading, each stored value is checked by itself
 * before it replaces its default, so one bad value leaves the other two as they were stored.
 */
#include "window/SearchChoices.h"

#include "browser/BrowserKind.h"
#include "search/engines/EngineRegistry.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

constexpr auto engineKey = "search/engine";
constexpr auto speedKey = "search/speed";
constexpr auto browserKey = browserKindKey;

} // namespace

SearchChoices LoadSearchChoices(const QSettings& settings)
{
    SearchChoices choices;
    choices.engine = EngineRegistry::instance().defaultName();
    if (settings.status() != QSettings::NoError)
        return choices;
    const QString engine = settings.value(engineKey).toString();
    if (EngineRegistry::instance().entry(engine) || engine == allEngines)
        choices.engine = engine;
    const QString speed = settings.value(speedKey).toString();
    // The speed is stored as its shown text; anything but these three keeps "中等".
    if (speed == u"极快"_s || speed == u"中等"_s || speed == u"很慢"_s)
        choices.speed = speed;
    const QString browser = settings.value(browserKey).toString();
    if (parseBrowserKind(browser))
        choices.browser = browser;
    return choices;
}

void StoreSearchChoices(QSettings& settings, const SearchChoices& choices)
{
    settings.setValue(engineKey, choices.engine);
    settings.setValue(speedKey, choices.speed);
    // An empty browser means none was chosen here: an earlier stored value stays, not overwritten
    // with nothing.
    if (!choices.browser.isEmpty())
        settings.setValue(browserKey, choices.browser);
}

} // namespace kestrova
