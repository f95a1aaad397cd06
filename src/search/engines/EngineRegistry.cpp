/*
 * Builds the list of search engines once, from definitions compiled into the program and then from
 * the user's folder, and answers lookups on it. The constructor does all the reading: accepted
 * definitions go to one list, refusals to another, and neither changes afterwards. Names are
 * unique in the engine list, and its order is the order of an "all" run. Lookups by name or host
 * search that list, and profiles are made from its entries on request.
 */
#include "search/engines/EngineRegistry.h"

#include "search/engines/MarkupEngine.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <variant>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// The built-in engines, in the order an "all" run takes them; each is resources/engines/<name>.json.
constexpr QStringView builtInEngines[] = {u"bing", u"so", u"sogou"};

// The domain an engine's host belongs to: the host without its first label when it has more than two.
QString domainOf(const QString& host)
{
    const QString name = host.section(u':', 0, 0).toLower();
    // An address (127.0.0.1) has no domain to share: it is matched as a whole.
    const bool numeric = !name.isEmpty() && name.back().isDigit();
    return !numeric && name.count(u'.') >= 2 ? name.section(u'.', 1) : QString();
}

} // namespace

EngineRegistry::EngineRegistry(const QString& userFolder)
{
    for (QStringView name : builtInEngines) {
        const QString path = u":/engines/"_s + name.toString() + u".json"_s;
        QFile file(path);
        auto read = file.open(QIODevice::ReadOnly) ? readDefinition(file.readAll(), path)
                                                   : DefinitionRefusal{path, {}, u"missing from the program"_s, {}};
        // The empty origin marks the entry as built-in, which is what lets add() replace it later.
        if (auto* definition = std::get_if<EngineDefinition>(&read))
            m_engines.append({std::move(*definition), {}});
        else
            m_refused.append(std::get<DefinitionRefusal>(read));
    }
    // defaultName() takes the first entry without a check, so the list must not be empty from here
    // on.
    if (m_engines.isEmpty())
        qFatal("the program holds no engine definition it can read");
    if (userFolder.isEmpty())
        return;
    const QDir folder(userFolder);
    // Folders, pipes and devices named *.json too: each is refused as no regular file, never passed over.
    const QStringList files = folder.entryList(
        {u"*.json"_s}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    // Name order matters when two files define the same engine: the first one read is kept and the
    // later one refused.
    for (const QString& file : files) {
        const QString path = folder.filePath(file);
        auto read = readDefinitionFile(path);
        if (auto* refusal = std::get_if<DefinitionRefusal>(&read)) {
            m_refused.append(*refusal);
            continue;
        }
        add(std::get<EngineDefinition>(std::move(read)), path);
    }
}

// A name not yet listed is appended. A built-in of that name is overwritten in its slot, which
// keeps its place in the "all" order. If a user's file already holds the name, the new file is
// refused and the list stays as it was.
void EngineRegistry::add(EngineDefinition definition, const QString& origin)
{
    for (EngineEntry& entry : m_engines) {
        if (entry.definition.name != definition.name)
            continue;
        if (!entry.origin.isEmpty()) {
            m_refused.append({origin, u"name"_s,
                              u"\"%1\" is already defined by %2"_s.arg(definition.name, entry.origin),
                              definition.name});
            return;
        }
        entry = {std::move(definition), origin};
        return;
    }
    m_engines.append({std::move(definition), origin});
}

const EngineRegistry& EngineRegistry::instance()
{
    // Built on the first call and kept until the program ends, so files changed in the folder
    // later are not seen by this registry.
    static const EngineRegistry registry(userFolder());
    return registry;
}

QString EngineRegistry::userFolder()
{
    // The window's AppConfigLocation (no organization, application "Kestrova"), spelt out so that
    // kestrova-find, whose application name differs, reads the same folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + u"/Kestrova/engines"_s;
}

QStringList EngineRegistry::names() const
{
    QStringList names;
    for (const EngineEntry& entry : m_engines)
        names << entry.definition.name;
    return names;
}

QStringList EngineRegistry::displayNames() const
{
    QStringList names;
    for (const EngineEntry& entry : m_engines)
        names << entry.definition.displayName;
    return names;
}

// The pointer leads into the registry's own list, so it must not outlive the registry. Names are
// compared with case.
const EngineEntry* EngineRegistry::entry(const QString& name) const
{
    for (const EngineEntry& entry : m_engines)
        if (entry.definition.name == name)
            return &entry;
    return nullptr;
}

QList<DefinitionRefusal> EngineRegistry::refusedFor(const QString& choice) const
{
    QList<DefinitionRefusal> found;
    // A refusal without a name is left out even for "all"; only refused() shows those, for example
    // a file that is not JSON.
    for (const DefinitionRefusal& refusal : m_refused)
        if (!refusal.name.isEmpty() && (choice == allEngines || refusal.name == choice))
            found << refusal;
    return found;
}

std::unique_ptr<EngineProfile> EngineRegistry::make(const QString& name) const
{
    if (const EngineEntry* found = entry(name))
        return std::make_unique<MarkupEngine>(found->definition);
    return nullptr;
}

std::vector<std::unique_ptr<EngineProfile>> EngineRegistry::makeChoice(const QString& choice) const
{
    std::vector<std::unique_ptr<EngineProfile>> engines;
    // An unknown name passes through here as a list of one, make() returns null for it, and the
    // result is empty.
    for (const QString& name : choice == allEngines ? names() : QStringList{choice})
        if (auto engine = make(name))
            engines.push_back(std::move(engine));
    return engines;
}

// Pass the host without a port, since only the definition's side has its port removed.
QString EngineRegistry::nameForHost(const QString& host) const
{
    const QString asked = host.toLower();
    for (const EngineEntry& entry : m_engines)
        if (entry.definition.host.section(u':', 0, 0).toLower() == asked)
            return entry.definition.name;
    for (const EngineEntry& entry : m_engines) {
        const QString domain = domainOf(entry.definition.host);
        // The dot test skips engines without a domain. The dot put before the domain keeps matches
        // to whole labels: "cn.bing.com" belongs to "bing.com", "notbing.com" does not.
        if (domain.contains(u'.') && (asked == domain || asked.endsWith(u'.' + domain)))
            return entry.definition.name;
    }
    return {};
}

} // namespace kestrova
