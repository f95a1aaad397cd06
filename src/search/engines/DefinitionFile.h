#pragma once

#include "search/engines/EngineDefinition.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace kestrova {

// Why a definition file was not taken: the file, the key at fault (empty for the file as a whole) and the
// reason, each said so that the user can mend it.
struct DefinitionRefusal
{
    QString path;
    QString key;
    QString reason;
    QString name = {}; // the engine the file names, when that much could be read
};

// A definition file is at most this large: a definition is a page of text.
inline constexpr qint64 definitionSizeLimit = 256 * 1024;

// The definition a file's bytes state, or why they state none. Every key is checked: a missing or mistyped
// one, and one the schema does not know (a misspelt key would otherwise be ignored), refuse the file.
std::variant<EngineDefinition, DefinitionRefusal> readDefinition(const QByteArray& bytes, const QString& path);
// The same from a file: only a regular file up to definitionSizeLimit is read.
std::variant<EngineDefinition, DefinitionRefusal> readDefinitionFile(const QString& path);

} // namespace kestrova
