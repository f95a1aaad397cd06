/*
 * Turns the engine registry's entries and its refused definition files into text for the terminal,
 * either as a tab-separated table or as one message per refusal.
 */
#include "cli/EngineList.h"

#include "search/engines/EngineRegistry.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

QString EngineListText(const EngineRegistry& registry)
{
    QString text;
    for (const EngineEntry& entry : registry.engines()) {
        const EngineDefinition& definition = entry.definition;
        // An empty origin marks a built-in engine. An invalid date prints as an empty last field,
        // so the number of columns stays the same.
        text += QStringList{definition.name, definition.displayName,
                            entry.origin.isEmpty() ? u"built-in"_s : QDir::toNativeSeparators(entry.origin),
                            definition.version, definition.updated.toString(Qt::ISODate)}
                    .join(u'\t') +
                u'\n';
    }
    // These rows have four fields, with "refused" where an engine row has its name. An empty key
    // means that no single key is to blame, and "(file)" fills the column.
    for (const DefinitionRefusal& refusal : registry.refused())
        text += u"refused\t"_s + QDir::toNativeSeparators(refusal.path) + u'\t' +
                (refusal.key.isEmpty() ? u"(file)"_s : refusal.key) + u'\t' + refusal.reason + u'\n';
    return text;
}

QString RefusalLine(const DefinitionRefusal& refusal)
{
    QString line = u"kestrova-find: engine definition refused: "_s + QDir::toNativeSeparators(refusal.path) + u": "_s;
    // Without a key the reason follows the path directly.
    if (!refusal.key.isEmpty())
        line += refusal.key + u": "_s;
    return line + refusal.reason + u'\n';
}

} // namespace kestrova::cli
