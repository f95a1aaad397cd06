/*
 * Checks the Bing profile against saved pages that a local HTTP server hands to a NetworkBrowser:
 * which kind each page is, and whether a pager page repeats what was already listed. The parser of
 * the result counter and the failure on a missing document are checked on a FakeBrowser instead,
 * without a server. Qt Test runs a function ending in _data before the test of that name and then
 * calls the test once a row. Server and browser are locals of the test, so no row sees the state
 * of another.
 */
#include "FakeBrowser.h"
#include "LocalHttpServer.h"
#include "browser/NetworkBrowser.h"
#include "search/engines/BingResultCounter.h"
#include "search/engines/EngineRegistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using kestrova::BrowserError;
using kestrova::NetworkBrowser;
using kestrova::PageKind;
using kestrova::test::FakeBrowser;
using kestrova::test::FakeElement;
using kestrova::test::FakePageFacts;
using kestrova::test::HttpResponse;
using kestrova::test::LocalHttpServer;

// Qt Test stores column values through Qt's meta-type system, and this makes PageKind known there.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PageKind)

namespace {

// A file that cannot be opened ends the whole program through qFatal. Returning empty bytes would
// instead let a wrong path show up as a wrongly classified page.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/bing/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// True means that the browser stopped being busy, not that it got the page wanted; callers check
// the address or the content themselves.
bool load(NetworkBrowser& browser, const QUrl& address)
{
    QSignalSpy complete(&browser, &NetworkBrowser::DownloadComplete);
    browser.Navigate(address.toString());
    // Busy is asked before each wait because QSignalSpy::wait counts new signals alone: a load
    // that ended inside Navigate would otherwise sit out the timeout. The ten seconds apply to one
    // wait, not to the whole load.
    while (browser.Busy())
        if (!complete.wait(10'000))
            return false;
    return true;
}

std::unique_ptr<kestrova::EngineProfile> bing()
{
    return kestrova::EngineRegistry::instance().make(u"bing"_s);
}

} // namespace

class EnginePagesTest : public QObject
{
    Q_OBJECT
private slots:
    void classifiesThroughTheParse_data();
    void classifiesThroughTheParse();
    void counterRangeStart_data();
    void counterRangeStart();
    void readsOfAMissingDocumentFail();
};

// Each page is served by a local server and read through the real browser: first the first result page
// (whose result addresses a pager page is held against), then the page of the row.
void EnginePagesTest::classifiesThroughTheParse_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("servedAt"); // the path the page comes from; /search redirects there
    QTest::addColumn<int>("firstAsked");      // the pager's first result, or 0 for the first page
    QTest::addColumn<PageKind>("kind");
    QTest::addColumn<bool>("pageOneAgain");

    const QByteArray search = "/search";
    const QByteArray captcha = "/turing/captcha/challenge";
    QTest::newRow("results") << u"results.html"_s << search << 0 << PageKind::Results << false;
    QTest::newRow("results whose snippets name a check")
        << u"results-snippet-check.html"_s << search << 0 << PageKind::Results << false;
    QTest::newRow("no results, for a query naming a check")
        << u"noresults.html"_s << search << 0 << PageKind::NoResults << false;
    QTest::newRow("skeleton: the result list emptied")
        << u"skeleton.html"_s << search << 0 << PageKind::EmptySkeleton << false;
    QTest::newRow("challenge page") << u"challenge.html"_s << captcha << 0 << PageKind::Challenge << false;
    // The same file gives EmptySkeleton at /search in the row above, so here the path by itself
    // must decide.
    QTest::newRow("challenge by the address alone, after a redirect")
        << u"skeleton.html"_s << captcha << 0 << PageKind::Challenge << false;
    QTest::newRow("challenge form at the search address")
        << u"challenge-form.html"_s << search << 0 << PageKind::Challenge << false;
    QTest::newRow("challenge words at the search address")
        << u"challenge-text.html"_s << search << 0 << PageKind::Challenge << false;

    QTest::newRow("page 1 served for first=11") << u"results.html"_s << search << 11 << PageKind::Results << true;
    QTest::newRow("page 2, its range as asked") << u"pager-page2.html"_s << search << 11 << PageKind::Results << false;
    // True although this is page 2: its range fits first=11 in the row before, but not the 21
    // asked for. A range that starts elsewhere than asked counts as a repeat.
    QTest::newRow("page 2 served for first=21") << u"pager-page2.html"_s << search << 21 << PageKind::Results << true;
    // Without a readable range the result addresses decide. All of them known from page 1 gives
    // true, while a single new one, as in the row "no counter, one result new", gives false.
    QTest::newRow("no counter, every result from page 1 under new tracking")
        << u"pager-repeat.html"_s << search << 11 << PageKind::Results << true;
    QTest::newRow("a counter in new words, results new")
        << u"pager-unreadable-counter.html"_s << search << 11 << PageKind::Results << false;
    QTest::newRow("no counter, one result new") << u"pager-new.html"_s << search << 21 << PageKind::Results << false;
    QTest::newRow("skeleton for a pager address")
        << u"skeleton.html"_s << search << 11 << PageKind::EmptySkeleton << false;
}

void EnginePagesTest::classifiesThroughTheParse()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, servedAt);
    QFETCH(int, firstAsked);
    QFETCH(PageKind, kind);
    QFETCH(bool, pageOneAgain);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/first", HttpResponse::html(fixture(u"results.html"_s)));
    // When the page itself belongs at /search, a redirect there would take the place of the page
    // or lead back to itself.
    if (servedAt != "/search")
        server.route("/search", HttpResponse::redirect(servedAt + "?q=kestrova"));
    server.route(servedAt, HttpResponse::html(fixture(page)));

    NetworkBrowser browser;
    QVERIFY(load(browser, server.url(u"/first"_s)));
    const QStringList firstPage = bing()->resultAddresses(browser);
    // Pinning the list here also proves that the comparison with page 1 further down does not run
    // against an empty set.
    QCOMPARE(firstPage,
             (QStringList{u"https://soft.example.cn/soft/1201.htm"_s, u"https://down.example.com/soft/88.htm"_s,
                          u"https://www.example.org/kestrova/"_s}));

    QUrl address = server.url(u"/search"_s);
    address.setQuery(firstAsked > 0 ? u"q=kestrova&first=%1&FORM=PERE"_s.arg(firstAsked) : u"q=kestrova"_s);
    QVERIFY(load(browser, address));
    QCOMPARE(QUrl(browser.LocationURL()).path().toUtf8(), servedAt);
    QCOMPARE(bing()->classify(browser), kind);
    if (firstAsked > 0) {
        const QSet<QString> firstAddresses(firstPage.begin(), firstPage.end());
        QCOMPARE(bing()->servesPageOneAgain(browser, address, firstAddresses), pageOneAgain);
    }
}

void EnginePagesTest::counterRangeStart_data()
{
    QTest::addColumn<QStringList>("counters"); // the texts of the .sb_count elements
    QTest::addColumn<int>("start");            // -1: no range

    QTest::newRow("no counter") << QStringList{} << -1;
    QTest::newRow("first page") << QStringList{u"212,000 条结果"_s} << -1;
    QTest::newRow("first page, English") << QStringList{u"About 212,000 results"_s} << -1;
    QTest::newRow("empty counter") << QStringList{u""_s} << -1;
    QTest::newRow("English range") << QStringList{u"11-20 of 212,000 results"_s} << 11;
    QTest::newRow("Chinese range") << QStringList{u"第 11-20 条，共 212,000 条"_s} << 11;
    QTest::newRow("en dash and separators") << QStringList{u"1,001–1,010 of 2,120,000 results"_s} << 1001;
    QTest::newRow("blanks around the dash") << QStringList{u"第 1,001 - 1,010 条，共 2,120,000 条"_s} << 1001;
    QTest::newRow("dot separators, no-break space")
        << QStringList{u"Showing 2.001\u00A0\u2014\u00A02.010 of 3.000.000"_s} << 2001;
    QTest::newRow("the first counter counts") << QStringList{u"21-30 of 500 results"_s, u"31-40"_s} << 21;
    // A range needs the dash right after the number, blanks aside; here a word stands between
    // them.
    QTest::newRow("a number alone with a dash after it") << QStringList{u"212,000 results - page 2"_s} << -1;
}

void EnginePagesTest::counterRangeStart()
{
    QFETCH(QStringList, counters);
    QFETCH(int, start);

    FakeBrowser browser;
    FakePageFacts facts;
    for (const QString& text : counters)
        facts.elements[u".sb_count"_s].append(FakeElement{text, {}});
    browser.setPageFacts(u"https://cn.bing.com/search?q=x&first=11"_s, facts);
    browser.setDocument(u"https://cn.bing.com/search?q=x&first=11"_s, {});

    // The namespace has to be written out, since the test method of the same name hides the free
    // function.
    const std::optional<int> found = kestrova::counterRangeStart(browser, u".sb_count"_s);
    QCOMPARE(found.value_or(-1), start);
}

// With no document set, both reads must throw. A quiet answer would make a failed load look like a
// page without results.
void EnginePagesTest::readsOfAMissingDocumentFail()
{
    FakeBrowser browser;
    QVERIFY_THROWS_EXCEPTION(BrowserError, bing()->classify(browser));
    QVERIFY_THROWS_EXCEPTION(
        BrowserError, bing()->servesPageOneAgain(browser, QUrl(u"https://cn.bing.com/search?q=x&first=11"_s), {}));
}

// Runs under a QCoreApplication, which gives the network code its event loop without a display.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(EnginePagesTest)
#include "tst_enginepages.moc"
