#pragma once

#include <QString>

class QSettings;

namespace kestrova {

// The choices the window remembers between runs, and nothing else: the engine (a name of the registry, or
// "all"), the network speed as its selector shows it and the browser ("chromium" or "light"; empty for the
// default: Chromium when one is found). A missing or unreadable value means the default (for the engine,
// the registry's first).
struct SearchChoices
{
    QString engine;
    QString speed = QStringLiteral("中等");
    QString browser{};
};

SearchChoices LoadSearchChoices(const QSettings& settings);
void StoreSearchChoices(QSettings& settings, const SearchChoices& choices);

} // namespace kestrova
