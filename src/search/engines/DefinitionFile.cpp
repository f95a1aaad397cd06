/*
 * Turns the JSON text of a search engine's definition into an EngineDefinition, or into a
 * DefinitionRefusal naming the key at fault. readDefinitionFile checks the file's kind and size
 * and hands its bytes to readDefinition, which walks the schema section by section through one
 * Reader. The Reader holds the state shared by that walk: the first fault met. Later faults are
 * dropped, so the order of the checks decides which one the user is told about. Nothing half-read
 * gets out, since the definition is returned only when the walk ends without a fault.
 */
#include "search/engines/DefinitionFile.h"

#include "search/EngineProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

// Reads the keys of a definition, keeping the first fault met; every read after a fault is a no-op.
class Reader
{
public:
    explicit Reader(QString path) : m_path(std::move(path)) {}

    bool failed() const { return m_refusal.has_value(); }
    // Call this only once failed() is true: it dereferences the optional without a check.
    DefinitionRefusal refusal() const { return *m_refusal; }

    // Keeps the first reason and ignores the rest. Callers rely on this: when a required object is
    // missing, its keys are then read from an empty object and reported missing too, but the user
    // still sees the object's own fault.
    void refuse(const QString& key, const QString& reason)
    {
        if (!m_refusal)
            m_refusal = DefinitionRefusal{m_path, key, reason};
    }

    // The object at `key` of `parent` (named `prefix`), and that it holds only the keys given.
    QJsonObject object(const QJsonObject& parent, const QString& prefix, const QString& key, bool required,
                       const QStringList& known)
    {
        const QString name = joined(prefix, key);
        const QJsonValue value = parent.value(key);
        // Only an absent key counts as undefined. An explicit null is a value of the wrong type
        // and is refused even where the key is optional.
        if (value.isUndefined()) {
            if (required)
                refuse(name, u"missing"_s);
            return {};
        }
        if (!value.isObject()) {
            refuse(name, u"must be an object"_s);
            return {};
        }
        // Unknown keys are refused here, before the caller reads any key of the object, so a
        // misspelt key is reported as unknown rather than as the missing one it was meant to be.
        onlyKnown(value.toObject(), name, known);
        return value.toObject();
    }

    void onlyKnown(const QJsonObject& object, const QString& prefix, const QStringList& known)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                refuse(joined(prefix, it.key()), u"unknown key"_s);
    }

    // An empty string is a valid value here, even for a required key; callers that need some text
    // test for it themselves. The fallback is returned both for an absent key and for one of the
    // wrong type.
    QString text(const QJsonObject& object, const QString& prefix, const QString& key, bool required,
                 const QString& fallback = {})
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) {
            if (required)
                refuse(joined(prefix, key), u"missing"_s);
            return fallback;
        }
        if (!value.isString()) {
            refuse(joined(prefix, key), u"must be a string"_s);
            return fallback;
        }
        return value.toString();
    }

    // An empty array passes, so a list that must hold something needs its own check by the caller.
    // One bad item discards the whole list; good items are kept as written, with their outer
    // spaces.
    QStringList texts(const QJsonObject& object, const QString& prefix, const QString& key, bool required)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) {
            if (required)
                refuse(joined(prefix, key), u"missing"_s);
            return {};
        }
        QStringList list;
        if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                if (!item.isString() || item.toString().trimmed().isEmpty()) {
                    refuse(joined(prefix, key), u"must be a list of texts, none empty"_s);
                    return {};
                }
                list << item.toString();
            }
            return list;
        }
        refuse(joined(prefix, key), u"must be a list of texts"_s);
        return {};
    }

    int number(const QJsonObject& object, const QString& prefix, const QString& key, int fallback, int least, int most)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return fallback;
        const double number = value.toDouble(-1.5);
        // A fraction fails the round trip through int: 2.5 becomes 2 and differs, while 2.0 is
        // taken as 2. Both bounds are inclusive.
        if (!value.isDouble() || number != double(int(number)) || number < least || number > most) {
            refuse(joined(prefix, key), u"must be a whole number from %1 to %2"_s.arg(least).arg(most));
            return fallback;
        }
        return int(number);
    }

    bool flag(const QJsonObject& object, const QString& prefix, const QString& key)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return false;
        if (!value.isBool())
            refuse(joined(prefix, key), u"must be true or false"_s);
        // A value of another type has been refused just above and reads as false here.
        return value.toBool();
    }

private:
    // Builds the dotted name shown to the user: "pages" and "key" give "pages.key", and a root
    // key, with an empty prefix, stands alone.
    static QString joined(const QString& prefix, const QString& key)
    {
        return prefix.isEmpty() ? key : prefix + u'.' + key;
    }

    QString m_path;
    // Empty as long as no fault was met; once set it is not replaced.
    std::optional<DefinitionRefusal> m_refusal;
};

bool isHost(const QString& host)
{
    const QUrl address(u"https://"_s + host + u"/"_s, QUrl::StrictMode);
    return !host.isEmpty() && address.isValid() && !address.host().isEmpty() && address.userInfo().isEmpty() &&
           address.path() == u"/"_s && !address.hasQuery() && !address.hasFragment();
}

// A query item's key that stands in an address as written: no escape, no '&', '=' or '#' to change the query.
bool isQueryKey(const QString& key)
{
    static const QRegularExpression shape(u"^[A-Za-z0-9_.~-]{1,64}$"_s);
    return shape.match(key).hasMatch();
}

// The '?' and '#' are kept out because they would end the path and start a query or fragment once
// it stands in an address.
bool isPath(const QString& path)
{
    return path.startsWith(u'/') && !path.contains(u'?') && !path.contains(u'#') && !path.contains(u' ');
}

} // namespace

// The path is used only to label a refusal; nothing is opened here, so bytes from any source can
// be read.
std::variant<EngineDefinition, DefinitionRefusal> readDefinition(const QByteArray& bytes, const QString& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return DefinitionRefusal{path, {}, u"not JSON: %1 at byte %2"_s.arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        return DefinitionRefusal{path, {}, u"not a JSON object"_s};
    const QJsonObject root = document.object();

    Reader read(path);
    read.onlyKnown(root, {},
                   {u"name"_s, u"displayName"_s, u"version"_s, u"updated"_s, u"host"_s, u"firstVisit"_s, u"search"_s,
                    u"pages"_s, u"results"_s, u"noResults"_s, u"check"_s, u"pageOneAgain"_s});
    EngineDefinition d;
    d.name = read.text(root, {}, u"name"_s, true);
    static const QRegularExpression nameShape(u"^[a-z0-9][a-z0-9_-]{0,31}$"_s);
    // The name is the key by which engines are looked up and replaced, so "all" is kept free for
    // the choice that runs every engine.
    if (!read.failed() && (!nameShape.match(d.name).hasMatch() || d.name == allEngines))
        read.refuse(u"name"_s, u"must be 1 to 32 small letters, digits, '-' or '_', and not \"all\""_s);
    // Trimmed before the test, so a name of spaces alone counts as empty.
    d.displayName = read.text(root, {}, u"displayName"_s, true).trimmed();
    if (!read.failed() && d.displayName.isEmpty())
        read.refuse(u"displayName"_s, u"must not be empty"_s);
    d.version = read.text(root, {}, u"version"_s, true);
    const QString updated = read.text(root, {}, u"updated"_s, true);
    d.updated = QDate::fromString(updated, Qt::ISODate);
    // fromString gives an invalid date both for another format and for a day that does not exist,
    // such as 2024-02-30.
    if (!read.failed() && !d.updated.isValid())
        read.refuse(u"updated"_s, u"must be a date as YYYY-MM-DD"_s);
    // Kept as written, with its port and letter case; code that compares hosts has to allow for
    // both.
    d.host = read.text(root, {}, u"host"_s, true);
    if (!read.failed() && !isHost(d.host))
        read.refuse(u"host"_s, u"must be a host name, with an optional port"_s);
    d.firstVisit = read.text(root, {}, u"firstVisit"_s, false);
    if (!read.failed() && !d.firstVisit.isEmpty() && !isPath(d.firstVisit))
        read.refuse(u"firstVisit"_s, u"must be empty or a path starting with '/'"_s);

    const QJsonObject search = read.object(root, {}, u"search"_s, true, {u"path"_s, u"queryKey"_s});
    d.searchPath = read.text(search, u"search"_s, u"path"_s, true);
    if (!read.failed() && !isPath(d.searchPath))
        read.refuse(u"search.path"_s, u"must be a path starting with '/'"_s);
    d.queryKey = read.text(search, u"search"_s, u"queryKey"_s, true);
    if (!read.failed() && !isQueryKey(d.queryKey))
        read.refuse(u"search.queryKey"_s, u"must be 1 to 64 letters, digits, '_', '.', '~' or '-'"_s);

    const QJsonObject pages =
        read.object(root, {}, u"pages"_s, true,
                    {u"key"_s, u"firstValue"_s, u"step"_s, u"from"_s, u"limit"_s, u"pagerPath"_s, u"pagerText"_s});
    d.pageKey = read.text(pages, u"pages"_s, u"key"_s, true);
    if (!read.failed() && !isQueryKey(d.pageKey))
        read.refuse(u"pages.key"_s, u"must be 1 to 64 letters, digits, '_', '.', '~' or '-'"_s);
    d.firstValue = read.number(pages, u"pages"_s, u"firstValue"_s, 1, 0, 1'000'000);
    // The step is at least 1, so the page value always grows. With firstValue 1 and step 10, the
    // pages have the values 1, 11 and 21.
    d.valueStep = read.number(pages, u"pages"_s, u"step"_s, 1, 1, 1'000'000);
    const QString from = read.text(pages, u"pages"_s, u"from"_s, true);
    // No failed() test is needed in this chain: a missing "from" arrives as an empty text and
    // falls to the last branch, whose refusal is ignored because "missing" was recorded first.
    if (from == u"pager"_s)
        d.pages = PageSource::Pager;
    else if (from == u"built"_s)
        d.pages = PageSource::Built;
    else if (from == u"both"_s)
        d.pages = PageSource::Both;
    else
        read.refuse(u"pages.from"_s, u"must be \"pager\", \"built\" or \"both\""_s);
    // The program's default is also the upper bound, so a definition can lower the number of pages
    // but not raise it.
    d.pageLimit =
        read.number(pages, u"pages"_s, u"limit"_s, EngineProfile::defaultPageLimit, 1, EngineProfile::defaultPageLimit);
    d.pagerPath = read.text(pages, u"pages"_s, u"pagerPath"_s, false);
    if (!read.failed() && !d.pagerPath.isEmpty() && !isPath(d.pagerPath))
        read.refuse(u"pages.pagerPath"_s, u"must be empty or a path starting with '/'"_s);
    d.pagerText = read.text(pages, u"pages"_s, u"pagerText"_s, false);

    const QJsonObject results =
        read.object(root, {}, u"results"_s, true,
                    {u"items"_s, u"itemsAloneAreResults"_s, u"titleLinks"_s, u"linkAttributes"_s, u"holder"_s,
                     u"holderAttributes"_s, u"redirect"_s, u"links"_s});
    d.results.items = read.texts(results, u"results"_s, u"items"_s, true);
    if (!read.failed() && d.results.items.isEmpty())
        read.refuse(u"results.items"_s, u"must name at least one selector"_s);
    d.itemsAloneAreResults = read.flag(results, u"results"_s, u"itemsAloneAreResults"_s);
    d.results.titleLinks = read.texts(results, u"results"_s, u"titleLinks"_s, true);
    if (!read.failed() && d.results.titleLinks.isEmpty())
        read.refuse(u"results.titleLinks"_s, u"must name at least one selector"_s);
    d.results.linkAttributes = read.texts(results, u"results"_s, u"linkAttributes"_s, false);
    d.results.holder = read.text(results, u"results"_s, u"holder"_s, false).trimmed();
    d.results.holderAttributes = read.texts(results, u"results"_s, u"holderAttributes"_s, false);
    // True when just one of the two is empty. The holder was trimmed, so a holder of spaces counts
    // as not given.
    if (!read.failed() && d.results.holder.isEmpty() != d.results.holderAttributes.isEmpty())
        read.refuse(u"results.holderAttributes"_s, u"goes with results.holder: give both or neither"_s);
    const QJsonObject redirect = read.object(results, u"results"_s, u"redirect"_s, false, {u"domain"_s, u"path"_s});
    // An absent redirect and an empty object are treated alike: both leave the domain and path
    // unset. As soon as one key is present, both are required.
    if (!redirect.isEmpty()) {
        d.results.domain = read.text(redirect, u"results.redirect"_s, u"domain"_s, true).toLower();
        d.results.redirectPath = read.text(redirect, u"results.redirect"_s, u"path"_s, true);
        if (!read.failed() && !isHost(d.results.domain))
            read.refuse(u"results.redirect.domain"_s, u"must be a domain name"_s);
        if (!read.failed() && !isPath(d.results.redirectPath))
            read.refuse(u"results.redirect.path"_s, u"must be a path starting with '/'"_s);
    }
    // An empty text means the same as leaving the key out: no primitive is used.
    d.linkPrimitive = read.text(results, u"results"_s, u"links"_s, false);
    if (!read.failed() && !d.linkPrimitive.isEmpty() && d.linkPrimitive != bingClickTracking)
        read.refuse(u"results.links"_s, u"unknown primitive; known: %1"_s.arg(bingClickTracking));

    // An optional section that is absent reads as an empty object, so the reads below yield empty
    // lists without a fault.
    const QJsonObject noResults = read.object(root, {}, u"noResults"_s, false, {u"selectors"_s, u"words"_s});
    d.noResultSelectors = read.texts(noResults, u"noResults"_s, u"selectors"_s, false);
    d.noResultWords = read.texts(noResults, u"noResults"_s, u"words"_s, false);

    const QJsonObject check = read.object(root, {}, u"check"_s, false,
                                          {u"paths"_s, u"forms"_s, u"words"_s, u"titleWords"_s, u"refusedRedirect"_s});
    d.checkPaths = read.texts(check, u"check"_s, u"paths"_s, false);
    for (const QString& checkPath : std::as_const(d.checkPaths))
        if (!read.failed() && !isPath(checkPath))
            read.refuse(u"check.paths"_s, u"each must be a path starting with '/'"_s);
    d.checkForms = read.flag(check, u"check"_s, u"forms"_s);
    d.checkWords = read.texts(check, u"check"_s, u"words"_s, false);
    d.checkTitleWords = read.texts(check, u"check"_s, u"titleWords"_s, false);
    d.refusedRedirectIsCheck = read.flag(check, u"check"_s, u"refusedRedirect"_s);
    // Both flags only qualify the listed paths, so setting either without a path is refused
    // instead of being left without effect.
    if (!read.failed() && (d.checkForms || d.refusedRedirectIsCheck) && d.checkPaths.isEmpty())
        read.refuse(u"check.paths"_s, u"check.forms and check.refusedRedirect need the check's paths"_s);

    // Works like results.redirect: absent or empty turns the counter off, while a single key makes
    // both required.
    const QJsonObject again = read.object(root, {}, u"pageOneAgain"_s, false, {u"counter"_s, u"selector"_s});
    if (!again.isEmpty()) {
        d.counterPrimitive = read.text(again, u"pageOneAgain"_s, u"counter"_s, true);
        d.counterSelector = read.text(again, u"pageOneAgain"_s, u"selector"_s, true).trimmed();
        if (!read.failed() && d.counterPrimitive != bingResultCounter)
            read.refuse(u"pageOneAgain.counter"_s, u"unknown primitive; known: %1"_s.arg(bingResultCounter));
        if (!read.failed() && d.counterSelector.isEmpty())
            read.refuse(u"pageOneAgain.selector"_s, u"must not be empty"_s);
    }

    // The one place where the collected fault ends the read. A new check may be added anywhere
    // above it, but not below.
    if (read.failed()) {
        DefinitionRefusal refusal = read.refusal();
        // Reads still return values after a fault, so the name is usually known even when the
        // fault lies elsewhere: a file for "bing" without a host is refused with key "host" and
        // name "bing". The shape is tested again because the name itself may be the fault.
        if (nameShape.match(d.name).hasMatch() && d.name != allEngines)
            refusal.name = d.name;
        return refusal;
    }
    return d;
}

std::variant<EngineDefinition, DefinitionRefusal> readDefinitionFile(const QString& path)
{
    const QFileInfo info(path);
    // Tested before opening, because opening a named pipe to read it can block until something
    // writes to it.
    if (!info.isFile())
        return DefinitionRefusal{path, {}, u"not a regular file"_s};
    if (info.size() > definitionSizeLimit)
        return DefinitionRefusal{path, {}, u"larger than %1 KiB"_s.arg(definitionSizeLimit / 1024)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DefinitionRefusal{path, {}, u"cannot be read: %1"_s.arg(file.errorString())};
    // Read to one byte past the limit: a file that grew since it was looked at is still caught.
    const QByteArray bytes = file.read(definitionSizeLimit + 1);
    // A file of exactly 262144 bytes passes; one more byte makes the read return 262145 and the
    // file is refused.
    if (bytes.size() > definitionSizeLimit)
        return DefinitionRefusal{path, {}, u"larger than %1 KiB"_s.arg(definitionSizeLimit / 1024)};
    return readDefinition(bytes, path);
}

} // namespace kestrova
