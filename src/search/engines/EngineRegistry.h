#pragma once

#include "search/EngineProfile.h"
#include "search/engines/DefinitionFile.h"
#include "search/engines/EngineDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kestrova {

// An engine the program knows, and where its definition came from.
struct EngineEntry
{
    EngineDefinition definition;
    QString origin; // the user's file that defines it; empty for a built-in
};

// The one list of engines: the built-in definitions compiled into the program, in the order an "all" run
// takes them, then what the user's folder holds. A user's file whose name is a built-in's replaces it in
// its place; a new name adds an engine after the built-ins; a file that is refused changes nothing (the
// built-in stands in for a refused replacement) and is kept with its reason.
class EngineRegistry
{
public:
    // Reads the built-ins and every *.json file of userFolder (none when empty or missing), in name order.
    explicit EngineRegistry(const QString& userFolder);

    // The program's registry, read once: the user's folder is userFolder().
    static const EngineRegistry& instance();
    // Where a user's definitions go: the window's configuration folder + "/engines" (on Linux
    // ~/.config/Kestrova/engines), the same for kestrova-find.
    static QString userFolder();

    const QList<EngineEntry>& engines() const { return m_engines; }
    const QList<DefinitionRefusal>& refused() const { return m_refused; }
    // The engines' names in "all" order; the first is the default engine.
    QStringList names() const;
    QStringList displayNames() const;
    QString defaultName() const { return m_engines.first().definition.name; }
    const EngineEntry* entry(const QString& name) const;
    // The refused files that name this engine (or, for "all", any engine).
    QList<DefinitionRefusal> refusedFor(const QString& choice) const;

    // The profile of an engine by name, on its own host; null for an unknown name.
    std::unique_ptr<EngineProfile> make(const QString& name) const;
    // The engines of a choice: one by name, or every one in turn for "all"; none for an unknown choice.
    std::vector<std::unique_ptr<EngineProfile>> makeChoice(const QString& choice) const;
    // The engine whose host serves an address's host: its own host, or a host of the same domain
    // (www.bing.com for cn.bing.com); empty for none.
    QString nameForHost(const QString& host) const;

private:
    void add(EngineDefinition definition, const QString& origin);

    QList<EngineEntry> m_engines;
    QList<DefinitionRefusal> m_refused;
};

} // namespace kestrova
