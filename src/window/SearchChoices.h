#pragma once

#include <QString>

class QSettings;

namespace kestrova {

// The two choices the window remembers between runs, and nothing else: the engine ("bing", "so", "sogou" or
// "all") and the network speed as its selector shows it. A missing or unreadable value means the default.
struct SearchChoices
{
    QString engine = QStringLiteral("bing");
    QString speed = QStringLiteral("中等");
};

SearchChoices LoadSearchChoices(const QSettings& settings);
void StoreSearchChoices(QSettings& settings, const SearchChoices& choices);

} // namespace kestrova
