#pragma once

#include <QString>

class QSettings;

namespace kestrova {

// The two choices the window remembers between runs, and nothing else: the engine (a name of the registry,
// or "all") and the network speed as its selector shows it. A missing or unreadable value means the default
// (the registry's first engine).
struct SearchChoices
{
    QString engine;
    QString speed = QStringLiteral("中等");
};

SearchChoices LoadSearchChoices(const QSettings& settings);
void StoreSearchChoices(QSettings& settings, const SearchChoices& choices);

} // namespace kestrova
