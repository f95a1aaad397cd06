#pragma once

#include <QList>
#include <QString>

namespace kestrova {
class EngineRegistry;
struct DefinitionRefusal;
} // namespace kestrova

namespace kestrova::cli {

// kestrova-find --engines: one line per engine, tab-separated: name, display name, where it comes from
// ("built-in" or its file's path), version and date; then one line per refused file.
QString EngineListText(const EngineRegistry& registry);
// A refused definition file as the terminal says it: "kestrova-find: PATH: KEY: REASON".
QString RefusalLine(const DefinitionRefusal& refusal);

} // namespace kestrova::cli
