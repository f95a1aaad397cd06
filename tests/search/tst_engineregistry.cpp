/*
 * Builds engine registries over temporary folders of JSON definitions and checks which engines
 * come out, in what order, and what is recorded about a definition that is turned down. Most tests
 * start from a valid definition, either the findo fixture or a built-in, change one thing, write
 * it to a folder of their own and construct a registry on that folder. The folder must be filled
 * before the registry is constructed, since the checks look at what that construction found. The
 * last two tests go further: they make a profile from the registry and run a whole search against
 * a local HTTPS server, so that page limits are seen to take effect in requests.
 */
#include "EngineRun.h"
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "browser/NetworkBrowser.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "search/engines/EngineRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace kestrova;
using kestrova::test::EngineRun;
using kestrova::test::HttpRequest;
using kestrova::test::HttpResponse;
using kestrova::test::LocalEngine;
using kestrova::test::ManualPageTimer;

namespace {

// A missing fixture aborts the whole test program. Returning empty bytes instead would let a
// refusal test pass for the wrong reason.
QByteArray fixture(const QString& path)
{
    // The macro has to be a string literal, because it is joined with the text after it at compile
    // time.
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

// Hands out a separate copy of the built-in definition, so a test can edit it and write it out as
// a user's file.
QJsonObject builtIn(const QString& name)
{
    // The leading colon makes this a Qt resource path: the definition comes out of the program
    // itself, not from disk.
    QFile file(u":/engines/"_s + name + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no built-in %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The file is closed when the function returns, so all bytes are on disk before a registry reads
// them. WriteOnly truncates, so writing the same path again replaces the content.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. Empty content passes as 0 == 0, which the "empty file" row
    // depends on.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// Gives 0 when the key is absent or not a number, so callers treat anything up to 1 as the first
// page. For "/find?k=x&p=3" and the key "p" it gives 3.
int queryNumberOf(const HttpRequest& request, const QString& key)
{
    return QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
        .queryItemValue(key)
        .toInt();
}

} // namespace

class EngineRegistryTest : public QObject
{
    Q_OBJECT
private slots:
    void builtInsInTheirOrder();
    void refusedFiles_data();
    void refusedFiles();
    void refusedLargeFileAndFolder();
    void replacementTakesTheBuiltInsPlace();
    void refusedReplacementLeavesTheBuiltIn();
    void addedEngineComesAfterTheBuiltIns();
    void sameNameTwiceIsRefused();
    void nameForHost_data();
    void nameForHost();
    void addedEngineRunsThroughALocalEngine();
    void replacementRunsThroughALocalEngine();
};

void EngineRegistryTest::builtInsInTheirOrder()
{
    // With an empty folder name only the built-in engines are there.
    const EngineRegistry registry{QString()};
    QCOMPARE(registry.names(), (QStringList{u"bing"_s, u"so"_s, u"sogou"_s}));
    QCOMPARE(registry.displayNames(), (QStringList{u"Bing"_s, u"360搜索"_s, u"搜狗"_s}));
    QCOMPARE(registry.defaultName(), u"bing"_s);
    QVERIFY(registry.refused().isEmpty());
    for (const EngineEntry& entry : registry.engines()) {
        // An empty origin marks a built-in; an engine read from a file carries that file's path
        // here.
        QVERIFY(entry.origin.isEmpty());
        QVERIFY(entry.definition.updated.isValid());
        QVERIFY(!entry.definition.version.isEmpty());
    }
    QCOMPARE(registry.make(u"bing"_s)->firstVisitAddress(), u"https://cn.bing.com/"_s);
    QCOMPARE(registry.make(u"so"_s)->firstVisitAddress(), QString());
    // "all" is a choice and not an engine: make() gives nothing for it, while makeChoice() gives
    // one profile for each of the three engines.
    QVERIFY(!registry.make(u"all"_s));
    QCOMPARE(registry.makeChoice(u"all"_s).size(), std::size_t(3));
    // The program's registry reads the test's empty configuration folder.
    QCOMPARE(EngineRegistry::instance().names(), registry.names());
}

// Every row from "no name" on spoils one thing in an otherwise valid definition, so the refusal
// can only come from that change.
void EngineRegistryTest::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key"); // empty: the file as a whole
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("name"); // the engine named, when readable

    const QJsonObject findo = QJsonDocument::fromJson(fixture(u"findo/findo.json"_s)).object();
    // Works on a copy, so no row sees another row's change. An undefined value means the key is
    // taken out.
    const auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject changed = findo;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return json(changed);
    };
    // The same for a key one level down. toObject() gives a copy, so the changed inner object has
    // to be put back under its outer key. The registry reports such keys with a dot, as in
    // "search.path".
    const auto withInner = [&](const QString& outer, const QString& key, const QJsonValue& value) {
        QJsonObject inner = findo.value(outer).toObject();
        if (value.isUndefined())
            inner.remove(key);
        else
            inner.insert(key, value);
        QJsonObject changed = findo;
        changed.insert(outer, inner);
        return json(changed);
    };
    QTest::newRow("not JSON") << QByteArray("{\"name\": \"findo\",") << QString() << u"not JSON"_s << QString();
    QTest::newRow("empty file") << QByteArray() << QString() << u"not JSON"_s << QString();
    QTest::newRow("an array") << QByteArray("[]") << QString() << u"not a JSON object"_s << QString();
    // Where the name itself is absent or not allowed there is no engine to attribute the refusal
    // to, so the last column stays empty down to the "name with a blank" row.
    QTest::newRow("no name") << with(u"name"_s, QJsonValue::Undefined) << u"name"_s << u"missing"_s << QString();
    QTest::newRow("name a number") << with(u"name"_s, 4) << u"name"_s << u"must be a string"_s << QString();
    // The word is taken: makeChoice() and refusedFor() use it to mean all engines.
    QTest::newRow("name \"all\"") << with(u"name"_s, u"all"_s) << u"name"_s << u"not \"all\""_s << QString();
    QTest::newRow("name with a blank") << with(u"name"_s, u"fin do"_s) << u"name"_s << u"small letters"_s << QString();
    // From here on the name is readable, so the refusal must also carry "findo".
    QTest::newRow("no display name") << with(u"displayName"_s, QJsonValue::Undefined) << u"displayName"_s
                                     << u"missing"_s << u"findo"_s;
    QTest::newRow("date not a date") << with(u"updated"_s, u"2 January 2027"_s) << u"updated"_s << u"YYYY-MM-DD"_s
                                     << u"findo"_s;
    QTest::newRow("host with a path") << with(u"host"_s, u"find.example/x"_s) << u"host"_s << u"host name"_s
                                      << u"findo"_s;
    // An unknown key refuses the file instead of being ignored, so a typing error does not go
    // unnoticed.
    QTest::newRow("a misspelt key") << with(u"titlelinks"_s, u"h2 a"_s) << u"titlelinks"_s << u"unknown key"_s
                                    << u"findo"_s;
    QTest::newRow("search not an object")
        << with(u"search"_s, u"/find?k="_s) << u"search"_s << u"an object"_s << u"findo"_s;
    QTest::newRow("search path without its slash")
        << withInner(u"search"_s, u"path"_s, u"find"_s) << u"search.path"_s << u"starting with '/'"_s << u"findo"_s;
    // Put into an address unescaped, this key would bring a second parameter, safe=off, along with
    // it.
    QTest::newRow("a query key that adds to the query") << withInner(u"search"_s, u"queryKey"_s, u"k&safe=off"_s)
                                                        << u"search.queryKey"_s << u"letters, digits"_s << u"findo"_s;
    QTest::newRow("a page key with an escape")
        << withInner(u"pages"_s, u"key"_s, u"p%3D"_s) << u"pages.key"_s << u"letters, digits"_s << u"findo"_s;
    QTest::newRow("pages from nowhere") << withInner(u"pages"_s, u"from"_s, u"scroll"_s) << u"pages.from"_s
                                        << u"\"pager\", \"built\" or \"both\""_s << u"findo"_s;
    QTest::newRow("page limit past 10") << withInner(u"pages"_s, u"limit"_s, 50) << u"pages.limit"_s << u"1 to 10"_s
                                        << u"findo"_s;
    QTest::newRow("step a fraction") << withInner(u"pages"_s, u"step"_s, 1.5) << u"pages.step"_s << u"whole number"_s
                                     << u"findo"_s;
    QTest::newRow("items a text") << withInner(u"results"_s, u"items"_s, u"li.hit"_s) << u"results.items"_s
                                  << u"list of texts"_s << u"findo"_s;
    QTest::newRow("no items") << withInner(u"results"_s, u"items"_s, QJsonArray()) << u"results.items"_s
                              << u"at least one"_s << u"findo"_s;
    QTest::newRow("unknown primitive") << withInner(u"results"_s, u"links"_s, u"googleTracking"_s) << u"results.links"_s
                                       << u"unknown primitive"_s << u"findo"_s;
    // The refusal names the key that is absent, not the one that was given.
    QTest::newRow("holder without attributes") << withInner(u"results"_s, u"holder"_s, u"div.x"_s)
                                               << u"results.holderAttributes"_s << u"both or neither"_s << u"findo"_s;
    QTest::newRow("a flag as text") << with(u"check"_s, QJsonObject{{u"refusedRedirect"_s, u"yes"_s}})
                                    << u"check.refusedRedirect"_s << u"true or false"_s << u"findo"_s;
}

// Each refused file is kept with its path, key and reason, and changes nothing of the engines.
void EngineRegistryTest::refusedFiles()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"findo.json"_s);
    QVERIFY(write(path, content));
    const EngineRegistry registry(folder.path());
    QCOMPARE(registry.refused().size(), 1);
    const DefinitionRefusal refusal = registry.refused().first();
    QCOMPARE(refusal.path, path);
    // QTEST compares with the column of this name in the current row.
    QTEST(refusal.key, "key");
    QFETCH(QString, reason);
    // Only a part of the reason is compared, so its wording may grow around the expected words.
    QVERIFY2(refusal.reason.contains(reason), qPrintable(refusal.reason));
    QTEST(refusal.name, "name");
    QCOMPARE(registry.names(), (QStringList{u"bing"_s, u"so"_s, u"sogou"_s}));
    // Refusals are looked up by the name read from the file. "no display name" is found under
    // findo; "no name" is found under no engine.
    QCOMPARE(registry.refusedFor(u"findo"_s).size(), refusal.name.isEmpty() ? 0 : 1);
    QCOMPARE(registry.refusedFor(u"bing"_s).size(), 0);
}

void EngineRegistryTest::refusedLargeFileAndFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A definition padded with blanks to one byte past the limit.
    QByteArray large = fixture(u"findo/findo.json"_s);
    // Blanks after the closing brace leave the JSON valid, so size is the only ground for refusal.
    large.append(QByteArray(definitionSizeLimit + 1 - large.size(), ' '));
    QVERIFY(write(folder.filePath(u"large.json"_s), large));
    QVERIFY(QDir(folder.path()).mkdir(u"folder.json"_s));
    // The expected order is by file name. pipe.json sorts last, so the positions 0 and 1 used
    // below hold on every platform.
    QStringList refused{u"folder.json"_s, u"large.json"_s};
#ifdef Q_OS_UNIX
    // A pipe with no writer would block a reader for ever.
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(u"pipe.json"_s)).constData(), 0600) == 0);
    refused << u"pipe.json"_s;
#endif
    const EngineRegistry registry(folder.path());
    QCOMPARE(registry.refused().size(), refused.size());
    for (qsizetype i = 0; i < refused.size(); ++i)
        QCOMPARE(registry.refused().at(i).path, folder.filePath(refused.at(i)));
    QVERIFY(registry.refused().at(1).reason.contains(u"256 KiB"_s));
    QCOMPARE(registry.refused().at(0).reason, u"not a regular file"_s);
    // large.json holds findo's definition, so an entry here would mean it was read in spite of its
    // size.
    QVERIFY(!registry.entry(u"findo"_s));
    // At the limit it is read.
    large.chop(1);
    // Overwrites the file with exactly the limit in bytes. The registry is constructed anew
    // because the first one was built from the larger file.
    QVERIFY(write(folder.filePath(u"large.json"_s), large));
    QVERIFY(EngineRegistry(folder.path()).entry(u"findo"_s));
}

void EngineRegistryTest::replacementTakesTheBuiltInsPlace()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QJsonObject so = builtIn(u"so"_s);
    so.insert(u"displayName"_s, u"360搜索（修订）"_s);
    so.insert(u"version"_s, u"2"_s);
    // The file name differs from the engine's on purpose: a replacement is matched by the "name"
    // inside the file.
    const QString path = folder.filePath(u"my-360.json"_s);
    QVERIFY(write(path, json(so)));
    const EngineRegistry registry(folder.path());
    QVERIFY(registry.refused().isEmpty());
    QCOMPARE(registry.names(), (QStringList{u"bing"_s, u"so"_s, u"sogou"_s}));
    QCOMPARE(registry.entry(u"so"_s)->origin, path);
    QCOMPARE(registry.entry(u"so"_s)->definition.version, u"2"_s);
    QCOMPARE(registry.make(u"so"_s)->displayName(), u"360搜索（修订）"_s);
}

void EngineRegistryTest::refusedReplacementLeavesTheBuiltIn()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QJsonObject bing = builtIn(u"bing"_s);
    // This change is valid by itself. It serves as a marker: if any part of the refused file were
    // taken over, the display name below would show it.
    bing.insert(u"displayName"_s, u"My Bing"_s);
    bing.insert(u"host"_s, 443);
    QVERIFY(write(folder.filePath(u"bing.json"_s), json(bing)));
    const EngineRegistry registry(folder.path());
    QCOMPARE(registry.refused().size(), 1);
    QCOMPARE(registry.refused().first().key, u"host"_s);
    QCOMPARE(registry.refusedFor(u"bing"_s).size(), 1);
    // Asking for "all" includes the refusals of the single engines.
    QCOMPARE(registry.refusedFor(u"all"_s).size(), 1);
    QVERIFY(registry.entry(u"bing"_s)->origin.isEmpty());
    QCOMPARE(registry.make(u"bing"_s)->displayName(), u"Bing"_s);
}

void EngineRegistryTest::addedEngineComesAfterTheBuiltIns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(folder.filePath(u"findo.json"_s), fixture(u"findo/findo.json"_s)));
    // Files without the .json ending are passed over, neither read nor listed as refused.
    QVERIFY(write(folder.filePath(u"notes.txt"_s), "not a definition, not read"));
    const EngineRegistry registry(folder.path());
    QVERIFY(registry.refused().isEmpty());
    QCOMPARE(registry.names(), (QStringList{u"bing"_s, u"so"_s, u"sogou"_s, u"findo"_s}));
    QCOMPARE(registry.makeChoice(u"all"_s).back()->displayName(), u"Findo"_s);
    const std::unique_ptr<EngineProfile> findo = registry.make(u"findo"_s);
    // The query is percent-encoded as UTF-8, three bytes for each of the two characters. Page 3
    // then adds only the page key and its number.
    QCOMPARE(findo->searchAddress(u"下载"_s), u"https://find.example/find?k=%E4%B8%8B%E8%BD%BD"_s);
    QCOMPARE(findo->builtPageAddress(QUrl(findo->searchAddress(u"下载"_s)), 3),
             u"https://find.example/find?k=%E4%B8%8B%E8%BD%BD&p=3"_s);
    QCOMPARE(findo->pageLimit(), 3);
}

// Both files have the same content, so only their order decides: a.json comes first and keeps the
// name, and the reason for refusing b.json tells which file holds it.
void EngineRegistryTest::sameNameTwiceIsRefused()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(folder.filePath(u"a.json"_s), fixture(u"findo/findo.json"_s)));
    QVERIFY(write(folder.filePath(u"b.json"_s), fixture(u"findo/findo.json"_s)));
    const EngineRegistry registry(folder.path());
    QCOMPARE(registry.names().count(u"findo"_s), 1);
    QCOMPARE(registry.entry(u"findo"_s)->origin, folder.filePath(u"a.json"_s));
    QCOMPARE(registry.refused().size(), 1);
    QCOMPARE(registry.refused().first().path, folder.filePath(u"b.json"_s));
    QVERIFY(registry.refused().first().reason.contains(folder.filePath(u"a.json"_s)));
}

void EngineRegistryTest::nameForHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("engine");
    QTest::newRow("bing's own") << u"cn.bing.com"_s << u"bing"_s;
    QTest::newRow("bing's other host") << u"www.bing.com"_s << u"bing"_s;
    QTest::newRow("360") << u"www.so.com"_s << u"so"_s;
    QTest::newRow("sogou") << u"www.sogou.com"_s << u"sogou"_s;
    QTest::newRow("sogou, capitals") << u"WWW.SOGOU.COM"_s << u"sogou"_s;
    // A host matches by its ending at a dot: m.so.com belongs to so.com, while evilsogou.com
    // merely ends in the same letters and belongs to nobody.
    QTest::newRow("so.com is not sogou.com") << u"m.so.com"_s << u"so"_s;
    QTest::newRow("a look-alike") << u"evilsogou.com"_s << QString();
    QTest::newRow("none") << u"a.example"_s << QString();
    QTest::newRow("an address") << u"127.0.0.1"_s << QString();
}

void EngineRegistryTest::nameForHost()
{
    QFETCH(QString, host);
    QTEST(EngineRegistry(QString()).nameForHost(host), "engine");
}

// The fourth engine of the README: one file, no code; its pages built up to its own limit of three.
void EngineRegistryTest::addedEngineRunsThroughALocalEngine()
{
    // The engine is searched over https, so without TLS there is nothing to run.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(folder.filePath(u"findo.json"_s), fixture(u"findo/findo.json"_s)));
    const EngineRegistry registry(folder.path());
    LocalEngine local;
    QVERIFY(local.listen(true));
    // Pages 2 and 3 are served from the same fixture, so the page number is put into the addresses
    // to keep them apart: "/soft/9101.htm" becomes "/soft/19101.htm" on page 1, and page 3 gets
    // "/soft/39...". The first request may carry no page number, hence the lower bound of 1.
    local.server.route("/find", [](const HttpRequest& request) {
        const int page = queryNumberOf(request, u"p"_s);
        return HttpResponse::html(fixture(page <= 1 ? u"findo/results.html"_s : u"findo/page2.html"_s)
                                      .replace("/soft/9", "/soft/" + QByteArray::number(std::max(page, 1)) + "9"));
    });
    EngineRun run(registry.make(u"findo"_s), local.host());
    run.session.startSearch(u"kestrova"_s);
    // Waits for the first page only; runToTheEnd() then carries the run through the remaining
    // ones.
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    QVERIFY(run.runToTheEnd());
    // The definition's limit of three ends the run, as the server would answer a fourth request
    // too.
    QCOMPARE(local.server.requestCount("/find"), 3);
    QCOMPARE(run.session.results().count(), 2 + 2 + 2);
    QCOMPARE(run.session.results().at(0).address, u"https://soft.example.cn/soft/19101.htm"_s);
    QCOMPARE(run.session.results().at(0).engine, u"findo"_s);
    // Two rows a page: rows 0 and 1 are from page 1, 2 and 3 from page 2, 4 and 5 from page 3.
    QCOMPARE(run.session.results().at(5).page, 3);
    QCOMPARE(run.outcome().kind, RunOutcome::Kind::Finished);
    QCOMPARE(run.session.status().activity(), u"查询完毕..."_s);
}

// A user's 360 Search with a page limit of its own: the run goes by the file, not by the built-in.
void EngineRegistryTest::replacementRunsThroughALocalEngine()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QJsonObject so = builtIn(u"so"_s);
    // The nested object is a copy; without inserting it again below, the new limit would not reach
    // the file.
    QJsonObject pages = so.value(u"pages"_s).toObject();
    pages.insert(u"limit"_s, 2);
    so.insert(u"pages"_s, pages);
    QVERIFY(write(folder.filePath(u"so.json"_s), json(so)));
    const EngineRegistry registry(folder.path());
    // Makes sure the user's file is in use before the run. Otherwise a wrong page count could not
    // be told from a refused file.
    QVERIFY(!registry.entry(u"so"_s)->origin.isEmpty());
    LocalEngine local;
    QVERIFY(local.listen(true));
    local.server.route("/s", [](const HttpRequest& request) {
        return HttpResponse::html(
            fixture(queryNumberOf(request, u"pn"_s) <= 1 ? u"so/results.html"_s : u"so/page2.html"_s));
    });
    EngineRun run(registry.make(u"so"_s), local.host());
    run.session.startSearch(u"kestrova"_s);
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    QVERIFY(run.runToTheEnd());
    // The server has an answer for any page number, so stopping after two requests is the work of
    // the file's limit.
    QCOMPARE(local.server.requestCount("/s"), 2);
    QCOMPARE(run.outcome().pagesLoaded, 2);
    QCOMPARE(run.session.results().count(), 3 + 2);
}

// Runs without a GUI application; a core application is enough for the event loop the network runs
// need.
QTEST_GUILESS_MAIN(EngineRegistryTest)
#include "tst_engineregistry.moc"
