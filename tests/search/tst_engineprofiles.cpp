/*
 * Runs the Bing, 360 Search and Sogou profiles against saved pages at two levels. The lower tests
 * ask a profile directly for addresses, page kinds and result lists, with pages read through a
 * NetworkBrowser from a plain local server. The upper tests start a whole search session through
 * EngineRun against a LocalEngine, wait for the first completion, let the run go to its end, and
 * then compare rows, outcome, status texts and the requests the server saw. Routes and page limits
 * have to be set before the search starts. The session tests are skipped where Qt has no TLS
 * backend.
 */
#include "EngineRun.h"
#include "LocalEngine.h"
#include "LocalHttpServer.h"
#include "ManualPageTimer.h"
#include "browser/NetworkBrowser.h"
#include "search/EngineProfile.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "search/engines/EngineRegistry.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using kestrova::test::EngineRun;
using kestrova::test::HttpRequest;
using kestrova::test::HttpResponse;
using kestrova::test::LocalEngine;
using kestrova::test::LocalHttpServer;
using kestrova::test::ManualPageTimer;

Q_DECLARE_METATYPE(PageKind)

namespace {

// Paths start at the search folder, and an engine's name doubles as the name of its fixture
// folder: "so" with "/page2.html" reads so/page2.html. Renaming an engine therefore means moving
// its fixtures too.
QByteArray fixture(const QString& path)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

bool load(NetworkBrowser& browser, const QUrl& address)
{
    QSignalSpy complete(&browser, &NetworkBrowser::DownloadComplete);
    browser.Navigate(address.toString());
    // The loop ends on Busy rather than on the first signal, so a completion that arrives while
    // the browser is still loading does not end the wait early.
    while (browser.Busy())
        if (!complete.wait(10'000))
            return false;
    return true;
}

// An unknown name stops the program here, so the tests can use the returned profile without a null
// check. The caller owns it.
std::unique_ptr<EngineProfile> engine(const QString& name)
{
    std::unique_ptr<EngineProfile> profile = EngineRegistry::instance().make(name);
    if (!profile)
        qFatal("no engine %s", qPrintable(name));
    return profile;
}

// Result page N (3 and later) of an engine: page 2 with addresses of its own.
QByteArray laterPage(const QString& engineName, int number)
{
    // For page 3, /soft/2401.htm becomes /soft/p3-2401.htm. Without addresses of its own a later
    // page would list nothing new, and the run would take it for a repeat. The p3- mark also lets
    // a test tell which page a row came from.
    QByteArray page = fixture(engineName + u"/page2.html"_s);
    return number == 2 ? page : page.replace("/soft/", "/soft/p" + QByteArray::number(number) + "-");
}

// Keeps the order of the server's request list, so a comparison checks the sequence of pages and
// not just the set of them.
QStringList targetsOf(const LocalHttpServer& server)
{
    QStringList targets;
    for (const HttpRequest& request : server.requests())
        targets << QString::fromUtf8(request.target);
    return targets;
}

// For /s?q=k&pn=3 and the key pn this cuts the target after the question mark and returns 3. A
// missing key gives an empty text and so 0, which is why the route handlers treat every number up
// to 1 as the first page.
int queryNumberOf(const HttpRequest& request, const QString& key)
{
    return QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
        .queryItemValue(key)
        .toInt();
}

} // namespace

class EngineProfilesTest : public QObject
{
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void pagerLinks_data();
    void pagerLinks();
    void classifiesThroughTheParse_data();
    void classifiesThroughTheParse();
    void pageOneAgain_data();
    void pageOneAgain();
    void walkListsTrueAddresses_data();
    void walkListsTrueAddresses();
    void fivePagesDeep_data();
    void fivePagesDeep();
    void builtPagesEnd_data();
    void builtPagesEnd();
    void everyItemOfAFullPage_data();
    void everyItemOfAFullPage();
    void refusedRedirectToTheCheckIsTheCheck();
    void allEnginesOneAfterAnother();
};

void EngineProfilesTest::addresses_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("pageThree"); // built from the search address; empty: none built
    QTest::addColumn<int>("pageOfPageThree");

    // The empty page address says that this profile builds none; Bing's further pages come from
    // the links of its pager.
    QTest::newRow("bing") << u"bing"_s << u"https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD"_s << QString() << 0;
    QTest::newRow("360") << u"so"_s << u"https://www.so.com/s?q=%E4%B8%8B%E8%BD%BD"_s
                         << u"https://www.so.com/s?q=%E4%B8%8B%E8%BD%BD&pn=3"_s << 3;
    QTest::newRow("sogou") << u"sogou"_s << u"https://www.sogou.com/web?query=%E4%B8%8B%E8%BD%BD"_s
                           << u"https://www.sogou.com/web?query=%E4%B8%8B%E8%BD%BD&page=3"_s << 3;
}

void EngineProfilesTest::addresses()
{
    QFETCH(QString, engine);
    QFETCH(QString, search);
    QFETCH(QString, pageThree);
    QFETCH(int, pageOfPageThree);

    // The fetched column is a local variable named engine and hides the helper, hence the leading
    // colons, here and in the other tests.
    const std::unique_ptr<EngineProfile> profile = ::engine(engine);
    QCOMPARE(profile->name(), engine);
    QCOMPARE(profile->searchAddress(u"下载"_s), search);
    // A search address carries no page parameter and must still count as page 1.
    QCOMPARE(profile->pageNumberOf(QUrl(search)), 1);
    QCOMPARE(profile->builtPageAddress(QUrl(search), 3), pageThree);
    if (!pageThree.isEmpty()) {
        QCOMPARE(profile->pageNumberOf(QUrl(pageThree)), pageOfPageThree);
        // Page 4 built from page 3's address asks for page 4 alone.
        QCOMPARE(profile->builtPageAddress(QUrl(pageThree), 4), QString(pageThree).replace(u"=3"_s, u"=4"_s));
    }
    // Comes last because it changes the addresses built afterwards. The port is part of the host
    // given, and authority() checks that it survives.
    profile->setHost(u"127.0.0.1:4431"_s);
    QCOMPARE(QUrl(profile->searchAddress(u"下载"_s)).authority(), u"127.0.0.1:4431"_s);
}

void EngineProfilesTest::pagerLinks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("pager");

    const QString so = u"https://www.so.com/s?q=kestrova"_s;
    QTest::newRow("360 pager link") << u"so"_s << so + u"&pn=2&psid=5b1e&src=srp_paging"_s << true;
    // The host and path are those of a pager link, but there is no pn; following such a link would
    // lead the run into a search for other words.
    QTest::newRow("360 search for other words")
        << u"so"_s << u"https://www.so.com/s?q=kestrova+x&src=related"_s << false;
    QTest::newRow("360 pager link on another host") << u"so"_s << u"https://image.so.com/s?q=k&pn=2"_s << false;
    QTest::newRow("sogou page link") << u"sogou"_s << u"https://www.sogou.com/web?query=k&page=2"_s << true;
    QTest::newRow("sogou related search") << u"sogou"_s << u"https://www.sogou.com/web?query=k+x&w=0102"_s << false;
    // The link's host is 360 Search's on purpose: the test holds links against a 360 and a Sogou
    // page alone. What makes it a pager link is that it shares the host of the page it stands on,
    // and the next row fails on just that.
    QTest::newRow("bing pager link") << u"bing"_s << u"https://www.so.com/search?q=k&first=11"_s << true;
    QTest::newRow("bing first= elsewhere") << u"bing"_s << u"https://other.example/search?q=k&first=11"_s << false;
}

void EngineProfilesTest::pagerLinks()
{
    QFETCH(QString, engine);
    QFETCH(QString, link);
    QFETCH(bool, pager);
    // Every link is tried from both search pages, and one acceptance is enough for true. A row
    // that expects false therefore needs both to refuse.
    QCOMPARE(::engine(engine)->isPagerLink(link, QUrl(u"https://www.so.com/s?q=kestrova"_s)) ||
                 ::engine(engine)->isPagerLink(link, QUrl(u"https://www.sogou.com/web?query=kestrova"_s)),
             pager);
}

// Each page is served by a local server and read through the real browser.
void EngineProfilesTest::classifiesThroughTheParse_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("servedAt"); // the path the page comes from; /start redirects there
    QTest::addColumn<PageKind>("kind");
    QTest::addColumn<QStringList>("addresses");

    // The page without a pager lists the first three of these, so its row takes mid(0, 3).
    const QStringList so1{u"https://soft.example.cn/soft/2301.htm"_s, u"https://down.example.com/soft/77.htm"_s,
                          u"https://www.example.net/soft/3302.htm"_s, u"https://www.example.org/kestrova/"_s};
    const QStringList sogou1{u"https://soft.example.cn/soft/5101.htm"_s, u"https://www.example.net/soft/5303.htm"_s,
                             u"https://www.example.org/kestrova/"_s, u"https://down.example.com/soft/5202.htm"_s};
    QTest::newRow("360 results, with pager")
        << u"so"_s << u"so/results.html"_s << QByteArray("/s") << PageKind::Results << so1;
    QTest::newRow("360 results, no pager")
        << u"so"_s << u"so/results-nopager.html"_s << QByteArray("/s") << PageKind::Results << so1.mid(0, 3);
    QTest::newRow("360 page 2") << u"so"_s << u"so/page2.html"_s << QByteArray("/s") << PageKind::Results
                                << QStringList{u"https://soft.example.cn/soft/2401.htm"_s,
                                               u"https://www.example.net/soft/3410.htm?from=so"_s};
    QTest::newRow("360 no results") << u"so"_s << u"so/noresults.html"_s << QByteArray("/s") << PageKind::NoResults
                                    << QStringList{};
    QTest::newRow("360 empty body") << u"so"_s << u"so/empty.html"_s << QByteArray("/s") << PageKind::EmptySkeleton
                                    << QStringList{};
    QTest::newRow("360 check") << u"so"_s << u"so/check.html"_s << QByteArray("/s") << PageKind::Challenge
                               << QStringList{};
    // A page full of another engine's results holds no item this profile knows. It must come out
    // as an empty skeleton and not as results.
    QTest::newRow("360 reading Bing's page")
        << u"so"_s << u"bing/results.html"_s << QByteArray("/s") << PageKind::EmptySkeleton << QStringList{};
    // Items in the order the markup lists their kinds: div.vrwrap, then div.rb.
    QTest::newRow("sogou results") << u"sogou"_s << u"sogou/results.html"_s << QByteArray("/web") << PageKind::Results
                                   << sogou1;
    QTest::newRow("sogou page 2") << u"sogou"_s << u"sogou/page2.html"_s << QByteArray("/web") << PageKind::Results
                                  << QStringList{u"https://soft.example.cn/soft/5401.htm"_s,
                                                 u"https://www.example.net/soft/5410.htm?from=sogou"_s};
    QTest::newRow("sogou no results") << u"sogou"_s << u"sogou/noresults.html"_s << QByteArray("/web")
                                      << PageKind::NoResults << QStringList{};
    QTest::newRow("sogou check page at the search address")
        << u"sogou"_s << u"sogou/antispider.html"_s << QByteArray("/web") << PageKind::Challenge << QStringList{};
    // The file is the one used for the empty body at /web two rows further down, where it is
    // EmptySkeleton. The path /antispider/ is all that makes it a check here.
    QTest::newRow("sogou check by the address alone, after a redirect")
        << u"sogou"_s << u"so/empty.html"_s << QByteArray("/antispider/") << PageKind::Challenge << QStringList{};
    QTest::newRow("sogou empty body") << u"sogou"_s << u"so/empty.html"_s << QByteArray("/web")
                                      << PageKind::EmptySkeleton << QStringList{};
    QTest::newRow("bing on its own page")
        << u"bing"_s << u"bing/results.html"_s << QByteArray("/search") << PageKind::Results
        << QStringList{u"https://soft.example.cn/soft/1201.htm"_s, u"https://down.example.com/soft/88.htm"_s,
                       u"https://www.example.org/kestrova/"_s};
}

void EngineProfilesTest::classifiesThroughTheParse()
{
    QFETCH(QString, engine);
    QFETCH(QString, page);
    QFETCH(QByteArray, servedAt);
    QFETCH(PageKind, kind);
    QFETCH(QStringList, addresses);

    LocalHttpServer server;
    QVERIFY(server.listen());
    // Every row goes through a redirect, so the profile has to judge by the address the browser
    // ended at. The path comparison after the load proves that the redirect was followed.
    server.route("/start", HttpResponse::redirect(servedAt + "?q=kestrova"));
    server.route(servedAt, HttpResponse::html(fixture(page)));
    NetworkBrowser browser;
    QVERIFY(load(browser, server.url(u"/start"_s)));
    QCOMPARE(QUrl(browser.LocationURL()).path().toUtf8(), servedAt);
    const std::unique_ptr<EngineProfile> profile = ::engine(engine);
    QCOMPARE(profile->classify(browser), kind);
    // The order counts as well as the content. For checks, empty bodies and pages without results
    // the list must be empty, so no stray link passes for a result.
    QCOMPARE(profile->resultAddresses(browser), addresses);
}

void EngineProfilesTest::pageOneAgain_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("again");

    QTest::newRow("360 page 2") << u"so"_s << u"so/page2.html"_s << false;
    QTest::newRow("360 page 1 under new redirects") << u"so"_s << u"so/page1-again.html"_s << true;
    QTest::newRow("sogou page 2") << u"sogou"_s << u"sogou/page2.html"_s << false;
    QTest::newRow("sogou page 1 under new redirects") << u"sogou"_s << u"sogou/page1-again.html"_s << true;
    // A page without results has no address that is new, yet it must not count as a repeat.
    // Otherwise the plain end of the results would be reported as an engine that gives no more
    // pages.
    QTest::newRow("sogou no results") << u"sogou"_s << u"sogou/noresults.html"_s << false;
}

void EngineProfilesTest::pageOneAgain()
{
    QFETCH(QString, engine);
    QFETCH(QString, page);
    QFETCH(bool, again);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/first", HttpResponse::html(fixture(engine + u"/results.html"_s)));
    server.route("/later", HttpResponse::html(fixture(page)));
    NetworkBrowser browser;
    const std::unique_ptr<EngineProfile> profile = ::engine(engine);
    QVERIFY(load(browser, server.url(u"/first"_s)));
    const QStringList first = profile->resultAddresses(browser);
    // An empty first list would leave nothing to hold the later page against, and the rows that
    // expect false would prove little.
    QVERIFY(!first.isEmpty());
    QVERIFY(load(browser, server.url(u"/later"_s)));
    // The address handed over carries both pn=2 and page=2, the page parameters of 360 Search and
    // Sogou, so one address serves the rows of either engine. The page itself was loaded without
    // them.
    QCOMPARE(profile->servesPageOneAgain(browser, server.url(u"/later?pn=2&page=2"_s),
                                         QSet<QString>(first.begin(), first.end())),
             again);
}

void EngineProfilesTest::walkListsTrueAddresses_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("queued");

    // The redirect that tells no target is no row; the article links are rows under their true addresses,
    // with their titles.
    QTest::newRow("360") << u"so"_s << QByteArray("/s")
                         << QStringList{u"Kestrova 下载 - 软件园<|>https://soft.example.cn/soft/2301.htm"_s,
                                        u"Kestrova 1.0 免费下载<|>https://down.example.com/soft/77.htm"_s,
                                        u"Kestrova 中文版_下载站<|>https://www.example.net/soft/3302.htm"_s}
                         << 4; // pn=2..5; the next-page link repeats pn=2
    QTest::newRow("sogou") << u"sogou"_s << QByteArray("/web")
                           << QStringList{u"Kestrova 下载 - 软件园<|>https://soft.example.cn/soft/5101.htm"_s,
                                          u"Kestrova 官方版_下载之家<|>https://down.example.com/soft/5202.htm"_s,
                                          u"Kestrova 中文版_下载站<|>https://www.example.net/soft/5303.htm"_s}
                           << 9; // built: pages 2..10
}

void EngineProfilesTest::walkListsTrueAddresses()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    QFETCH(QStringList, rows);
    QFETCH(int, queued);
    // Checked before anything is set up, as the local engine cannot be reached over https without
    // a backend.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");

    LocalEngine local;
    QVERIFY(local.listen(true));
    local.server.route(path, HttpResponse::html(fixture(engine + u"/results.html"_s)));
    EngineRun run(::engine(engine), local.host());
    run.session.startSearch(u"kestrova 下载"_s);
    // Spins the event loop until the first page has been worked through, for at most 30 seconds.
    // The count must be exactly 1, so the later pages have not been walked yet when the queue is
    // checked.
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    QCOMPARE(run.session.results().lines(), rows);
    // The queue holds the pages still to load: 4 when they come from 360 Search's pager, 9 when
    // Sogou's pages 2 to 10 are built.
    QCOMPARE(run.session.pageQueue().count(), queued);
    for (int row = 0; row < run.session.results().count(); ++row)
        QVERIFY(run.session.results().at(row).titled);
    QVERIFY(run.errors.isEmpty());
}

void EngineProfilesTest::fivePagesDeep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QStringList>("laterTargets");

    // These targets keep the extra parameters of the pager's own links, such as psid and src. A
    // built address would add nothing but pn, so the comparison shows which way the run took.
    QTest::newRow("360, through its pager")
        << u"so"_s << QByteArray("/s") << u"pn"_s
        << QStringList{u"/s?q=kestrova+%E4%B8%8B%E8%BD%BD&pn=2&psid=5b1e0c6f9a&src=srp_paging&fr=none"_s,
                       u"/s?q=kestrova+%E4%B8%8B%E8%BD%BD&pn=3&psid=5b1e0c6f9a&src=srp_paging&fr=none"_s,
                       u"/s?q=kestrova+%E4%B8%8B%E8%BD%BD&pn=4&psid=5b1e0c6f9a&src=srp_paging&fr=none"_s,
                       u"/s?q=kestrova+%E4%B8%8B%E8%BD%BD&pn=5&psid=5b1e0c6f9a&src=srp_paging&fr=none"_s};
    // Empty: the addresses the engine builds.
    QTest::newRow("sogou, through built addresses") << u"sogou"_s << QByteArray("/web") << u"page"_s << QStringList{};
}

void EngineProfilesTest::fivePagesDeep()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    QFETCH(QString, pageKey);
    QFETCH(QStringList, laterTargets);
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");

    LocalEngine local;
    QVERIFY(local.listen(true));
    // The handler is called later, while the event loop runs, so it holds copies of the engine and
    // the key. A first request has no page parameter, which reads as 0 and gets the results page.
    local.server.route(path, [engine, pageKey](const HttpRequest& request) {
        const int number = queryNumberOf(request, pageKey);
        return HttpResponse::html(number <= 1 ? fixture(engine + u"/results.html"_s) : laterPage(engine, number));
    });
    EngineRun run(::engine(engine), local.host());
    // Has to be set before the search starts, since it decides how far the run goes after page 1.
    run.session.run().setPageLimit(5);
    run.session.startSearch(u"kestrova 下载"_s);
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    QVERIFY(run.runToTheEnd());

    // The profile is taken back from the run because that one has the local server's host set; a
    // new one from the registry would build addresses for the public site.
    const EngineProfile& profile = run.session.run().engine();
    const QString search = profile.searchAddress(u"kestrova 下载"_s);
    const auto target = [](const QString& address) {
        return QUrl(address).toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority);
    };
    // The loop belongs to the row that gave no targets and fills in pages 2 to 5 as the profile
    // builds them.
    if (laterTargets.isEmpty())
        for (int number = 2; number <= 5; ++number)
            laterTargets << target(profile.builtPageAddress(QUrl(search), number));
    // One request a page, in order: a page skipped, loaded twice or asked for beyond the limit of
    // 5 changes this list.
    QCOMPARE(targetsOf(local.server), QStringList{target(search)} + laterTargets);
    const ResultList& results = run.session.results();
    // Page 1 gives three rows and each of the four later pages two, so 11 in all.
    QCOMPARE(results.count(), 3 + 2 * 4);
    QStringList page5;
    for (int row = 0; row < results.count(); ++row)
        if (results.at(row).page == 5)
            page5 << results.at(row).address;
    QCOMPARE(page5.size(), 2);
    // The mark p5- was put in by laterPage, so these rows really come from the answer for page 5
    // and were not just numbered so.
    QVERIFY(page5.first().contains(u"/soft/p5-"_s));
    QCOMPARE(run.outcome().kind, RunOutcome::Kind::Finished);
    QCOMPARE(run.outcome().pagesLoaded, 5);
    QCOMPARE(run.session.status().activity(), u"查询完毕..."_s);
    QVERIFY(run.errors.isEmpty());
}

void EngineProfilesTest::builtPagesEnd_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("lastPage"); // what the engine answers for page 3
    // The outcome kind is kept as an int in the table, and the test casts the run's outcome to int
    // to match.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("status");

    QTest::newRow("sogou runs out of results")
        << u"sogou"_s << QByteArray("/web") << u"page"_s << u"sogou/noresults.html"_s << int(RunOutcome::Kind::Finished)
        << u"查询完毕..."_s;
    // A repeat differs from running out of results: it ends with NoMorePages and a status of its
    // own, where the row above ends as a normal finish.
    QTest::newRow("sogou serves page 1 again")
        << u"sogou"_s << QByteArray("/web") << u"page"_s << u"sogou/page1-again.html"_s
        << int(RunOutcome::Kind::NoMorePages) << u"搜索引擎未提供更多页面"_s;
    // A later built page that lists nothing and says nothing is the end of the results too.
    QTest::newRow("360 without pager, an empty body") << u"so"_s << QByteArray("/s") << u"pn"_s << u"so/empty.html"_s
                                                      << int(RunOutcome::Kind::Finished) << u"查询完毕..."_s;
}

// Built addresses go up to ten pages, or until the engine answers with something other than new results.
void EngineProfilesTest::builtPagesEnd()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    QFETCH(QString, pageKey);
    QFETCH(QString, lastPage);
    QFETCH(int, kind);
    QFETCH(QString, status);
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");

    LocalEngine local;
    QVERIFY(local.listen(true));
    // Page 3 is the turning point: pages 1 and 2 bring results, and page 3 gets the ending of the
    // row. Everything is captured by copy because the server calls this during the run.
    local.server.route(path, [=](const HttpRequest& request) {
        const int number = queryNumberOf(request, pageKey);
        if (number == 3)
            return HttpResponse::html(fixture(lastPage));
        // 360 Search gets its page without a pager, since with pager links the run would follow
        // those and not the built addresses this test is about.
        const QString first = engine == u"so" ? u"so/results-nopager.html"_s : engine + u"/results.html"_s;
        return HttpResponse::html(number <= 1 ? fixture(first) : laterPage(engine, number));
    });
    EngineRun run(::engine(engine), local.host());
    run.session.startSearch(u"kestrova"_s);
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    // Nine pages wait after page 1, numbers 2 to 10. Together with the count of requests below
    // this shows that the rest of the queue is dropped and not merely absent.
    QCOMPARE(run.session.pageQueue().count(), 9);
    QVERIFY(run.runToTheEnd());
    // Pages 1, 2 and 3 are asked for. The answer to page 3 ends the run, so pages 4 to 10 cause no
    // request.
    QCOMPARE(local.server.requests().size(), 3);
    QCOMPARE(int(run.outcome().kind), kind);
    QCOMPARE(run.session.status().activity(), status);
    // Three rows from page 1 and two from page 2. Page 3 adds none, not even when it serves page
    // 1's results again.
    QCOMPARE(run.session.results().count(), 3 + 2);
    QCOMPARE(run.offered.count(), kind == int(RunOutcome::Kind::EmptySkeleton) ? 1 : 0);
}

// The engine's check is a redirect from https down to http, which the browser does not follow: the run
// says the check, offers the search in a real browser, and loads nothing more.
void EngineProfilesTest::everyItemOfAFullPage_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("item"); // %1: the item's number
    // The other way the same engine marks up an item: 360 Search keeps the true address in
    // data-url instead of data-mdurl, and Sogou uses div.rb instead of div.vrwrap. Mixing both in
    // one page makes the profile read two kinds side by side.
    QTest::addColumn<QByteArray>("otherItem");

    // The leanest markup of each engine's items, so that 50,000 of them fit under the page size cap. Each
    // item's true address is .../soft/N.htm behind the engine's redirect.
    QTest::newRow("360") << u"so"_s
                         << QByteArray("<li class=\"res-list\"><h3 class=\"res-title\"><a href=\"https://www.so.com/"
                                       "link?m=%1\" data-mdurl=\"https://e.cn/soft/%1.htm\">t</a></h3></li>")
                         << QByteArray("<li class=\"res-list\"><h3 class=\"res-title\"><a href=\"https://www.so.com/"
                                       "link?m=%1\" data-url=\"https://e.cn/soft/%1.htm\">t</a></h3></li>");
    // 5 elements an item, 250,000 in all: far past what the outline kept before.
    QTest::newRow("sogou") << u"sogou"_s
                           << QByteArray("<div class=\"vrwrap\"><h3 class=\"vr-title\"><a href=\"/link?url=%1\">t</a>"
                                         "</h3><p>s</p><div class=\"r-sech\" data-url=\"https://e.cn/soft/%1.htm\">"
                                         "</div></div>")
                           << QByteArray(
                                  "<div class=\"rb\"><h3 class=\"pt\"><a href=\"/link?url=%1\">t</a></h3><p>s"
                                  "</p><div class=\"r-sech\" data-url=\"https://e.cn/soft/%1.htm\"></div></div>");
}

// A page of 50,000 results is read whole, each item's address from within the item, in one pass.
void EngineProfilesTest::everyItemOfAFullPage()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, otherItem);
    constexpr int items = 50'000;
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body><div>";
    QStringList expected;
    for (int i = 0; i < items; ++i) {
        const QByteArray number = QByteArray::number(i);
        // Even numbers take the first markup and odd ones the second, so item 7 is an otherItem
        // with m=7 in its link and /soft/7.htm as its address. QByteArray::replace fills in both
        // places and changes its object, hence the copy that keeps the template whole.
        page += QByteArray(i % 2 ? otherItem : item).replace("%1", number);
        expected << u"https://e.cn/soft/%1.htm"_s.arg(i);
    }
    page += "</div></body></html>";
    // Guards the test itself: with longer markup the page would reach the size cap, and a failure
    // further down would say nothing about how items are read.
    QVERIFY2(page.size() < NetworkBrowser::maximumPageSize, qPrintable(QString::number(page.size())));

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/full", HttpResponse::html(page));
    NetworkBrowser browser;
    QVERIFY(load(browser, server.url(u"/full"_s)));
    // An item has exactly one link, so any other number means that the outline was cut short or
    // counted something twice.
    QCOMPARE(browser.linkCount(), items);
    const std::unique_ptr<EngineProfile> profile = ::engine(engine);
    QCOMPARE(profile->classify(browser), PageKind::Results);
    const QStringList addresses = profile->resultAddresses(browser);
    QCOMPARE(addresses.size(), items);
    // Items of two kinds are read kind by kind, as the engine's markup lists them.
    QStringList sorted = addresses;
    // Sorting as text puts 10.htm before 2.htm, which does no harm as both lists are sorted alike.
    // Lost, doubled or mixed-up addresses still show.
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(sorted, expected);
    // One entry for each item, so no two items may fall together under one redirect.
    QCOMPARE(profile->trueAddresses(browser).size(), items);
}

void EngineProfilesTest::refusedRedirectToTheCheckIsTheCheck()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalEngine local;
    QVERIFY(local.listen(true));
    // The check lies on the same host and port but under http, while the search came over https.
    // Its from parameter holds the search address in escaped form: %2Fweb%3Fquery%3Dkestrova
    // stands for /web?query=kestrova.
    const QByteArray check =
        "http://127.0.0.1:" + QByteArray::number(local.server.port()) + "/antispider/?from=%2Fweb%3Fquery%3Dkestrova";
    local.server.route("/web", HttpResponse::redirect(check));
    local.server.route("/antispider/", HttpResponse::html(fixture(u"sogou/antispider.html"_s)));
    EngineRun run(::engine(u"sogou"_s), local.host());
    run.session.startSearch(u"kestrova"_s);
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    // The browser does not get to see the check page, so the engine's demand has to be recognised
    // from the address of the refused redirect.
    QCOMPARE(run.session.status().activity(), u"搜索引擎要求验证"_s);
    QCOMPARE(run.offered.count(), 1);
    // No page may be left waiting, or the call of runToTheEnd that follows would send the engine
    // further requests after it asked for a check.
    QCOMPARE(run.session.pageQueue().count(), 0);
    QVERIFY(run.runToTheEnd());
    QCOMPARE(run.outcome().kind, RunOutcome::Kind::Challenge);
    // The outcome keeps the search address and not that of the check, so the user opens the search
    // itself.
    QCOMPARE(run.outcome().searchAddress.path(), u"/web"_s);
    // Exactly one request: the search is not tried again after the check.
    QCOMPARE(local.server.requestCount("/web"), 1);
    QCOMPARE(local.server.requestCount("/antispider/"), 0);
}

// Bing serves page 1 again for page 2, 360 Search pages through its pager, Sogou redirects to its check: each
// engine ends its own part, the rows of all go into one list, and the end names each engine's outcome.
void EngineProfilesTest::allEnginesOneAfterAnother()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalEngine local;
    QVERIFY(local.listen(true));
    // The route ignores the query, so the request for page 2 gets page 1 once more, which ends
    // Bing's part.
    local.server.route("/search", HttpResponse::html(fixture(u"bing/results.html"_s)));
    local.server.route("/s", [](const HttpRequest& request) {
        const int number = queryNumberOf(request, u"pn"_s);
        return HttpResponse::html(number <= 1 ? fixture(u"so/results.html"_s) : laterPage(u"so"_s, number));
    });
    local.server.route("/web", HttpResponse::redirect("http://127.0.0.1:" + QByteArray::number(local.server.port()) +
                                                      "/antispider/?from=%2Fweb"));

    EngineRun run(::engine(u"bing"_s), local.host());
    // The choice "all" replaces the single Bing profile the run was made with. The host is set
    // after it so that all three profiles point at the local server.
    run.session.run().setEngines(EngineRegistry::instance().makeChoice(u"all"_s));
    run.session.run().setSearchHost(local.host());
    QCOMPARE(run.session.run().engineCount(), 3);
    // The spies are connected before the search starts. Made later they would miss the first
    // texts, among them the one for Bing's page 1 that is looked for below.
    QSignalSpy progress(&run.session.run(), &SearchRun::progressChanged);
    QSignalSpy said(&run.session.status(), &StatusLine::runTextChanged);
    QSignalSpy permille(&run.session.status(), &StatusLine::runPermilleChanged);
    run.session.startSearch(u"kestrova 下载"_s);
    QTRY_COMPARE_WITH_TIMEOUT(run.completed.count(), 1, 30000);
    QVERIFY(run.runToTheEnd());

    // Bing is asked twice, as its repeat shows on the second page, 360 Search five times through
    // its pager, and Sogou once before its check.
    QCOMPARE(local.server.requestCount("/search"), 2);
    QCOMPARE(local.server.requestCount("/s"), 5);
    QCOMPARE(local.server.requestCount("/web"), 1);
    QCOMPARE(local.server.requestCount("/antispider/"), 0);

    const ResultList& results = run.session.results();
    QStringList engines;
    for (int row = 0; row < results.count(); ++row)
        engines << results.at(row).engine;
    // Bing's two article rows, then 360 Search's: three from page 1 and two from each later page.
    QCOMPARE(engines, QStringList(2, u"bing"_s) + QStringList(3 + 2 * 4, u"so"_s));
    // Row 0 opens Bing's part and row 2 that of 360 Search, whose page numbers start at 1 again
    // instead of counting on from Bing's.
    QCOMPARE(results.at(0).address, u"https://soft.example.cn/soft/1201.htm"_s);
    QCOMPARE(results.at(2).address, u"https://soft.example.cn/soft/2301.htm"_s);
    QCOMPARE(results.at(2).page, 1);
    QCOMPARE(results.at(results.count() - 1).page, 5);

    // Bing counts one page although it got two requests: the repeated page brought nothing and is
    // left out. Sogou shows its reason in place of a count.
    const QString summary = u"查询完毕：Bing 1页 · 360搜索 5页 · 搜狗 要求验证"_s;
    QCOMPARE(run.outcome().status, summary);
    // The run as a whole is Finished even though its last engine asked for a check; that shows in
    // the summary and the detail instead.
    QCOMPARE(run.outcome().kind, RunOutcome::Kind::Finished);
    // Panel 0 keeps its own words; the summary is the run's text beside it, and stays.
    QCOMPARE(run.session.status().activity(), u"查询完毕..."_s);
    QCOMPARE(run.session.status().runText(), summary);
    // A negative value stands for no progress, so the bar is gone after the end. The loop over the
    // recorded values skips such entries for the same reason.
    QCOMPARE(run.session.status().runPermille(), -1);
    // Each engine's reason, with the same count of pages as the summary, and the check's address.
    const QStringList detail = run.session.status().detail().split(u'\n');
    // One line for each engine, in the order they ran.
    QCOMPARE(detail.size(), 3);
    QVERIFY2(detail.at(0).startsWith(u"Bing：搜索引擎未提供更多页面（1页）"_s), qPrintable(detail.at(0)));
    QVERIFY2(detail.at(1).startsWith(u"360搜索：查询完毕...（5页）"_s), qPrintable(detail.at(1)));
    QVERIFY(detail.at(2).startsWith(u"搜狗：搜索引擎要求验证（0页）"_s));
    QVERIFY2(detail.at(2).contains(u"/antispider/"_s), qPrintable(detail.at(2)));

    // Under way, the status says the engine (k of 3) and its page; it never goes back to an earlier engine,
    // and the bar over all engines never goes back either.
    QStringList texts;
    // std::as_const keeps the range loop from detaching the list that the spy holds.
    for (const QList<QVariant>& change : std::as_const(said))
        texts << change.at(0).toString();
    // For an engine's first page the text has no total, as here for Bing and below for Sogou. By
    // page 3 of 360 Search the total of 5 is part of it.
    QVERIFY2(texts.contains(u"正在载入 Bing 第1页（搜索引擎 1 / 3）"_s), qPrintable(texts.join(u"\n"_s)));
    QVERIFY2(texts.contains(u"正在载入 360搜索 第3页 / 共5页（搜索引擎 2 / 3）"_s), qPrintable(texts.join(u'\n')));
    QVERIFY(texts.contains(u"正在载入 搜狗 第1页（搜索引擎 3 / 3）"_s));
    // Holds the highest engine number seen so far. A text that names engine 1 after one that named
    // engine 2 fails the check, and texts without an engine number are passed over. The value 3 at
    // the end proves that the last engine was reached.
    int engine = 1;
    for (const QString& text : std::as_const(texts)) {
        for (int k = 1; k <= 3; ++k)
            if (text.contains(u"（搜索引擎 %1 / 3）"_s.arg(k))) {
                QVERIFY2(k >= engine, qPrintable(text));
                engine = k;
            }
    }
    QCOMPARE(engine, 3);
    // Equal neighbours are allowed; only a step back fails.
    int last = 0;
    for (const QList<QVariant>& change : std::as_const(permille)) {
        const int value = change.at(0).toInt();
        if (value < 0)
            continue;
        QVERIFY(value >= last);
        last = value;
    }
    // Integer division makes this 666: with two of three engines done, the bar must have covered
    // at least two thirds.
    QVERIFY(last >= 2 * 1000 / 3);
    // The search to open in a real browser is that of the engine that asked for a check.
    QCOMPARE(run.outcome().searchAddress.path(), u"/web"_s);
    // The run and its outcome have to agree on this address, since both name the search that
    // belongs to the offer counted below.
    QCOMPARE(run.session.run().searchAddress().path(), u"/web"_s);
    QCOMPARE(run.offered.count(), 1);
    // The bar counts pages over every engine: it never goes back while the run is under way.
    int done = 0;
    for (const QList<QVariant>& change : std::as_const(progress)) {
        // A change whose second value is 0 has no total to measure against and is left out of the
        // comparison.
        if (change.at(1).toInt() == 0)
            continue;
        QVERIFY(change.at(0).toInt() >= done);
        done = change.at(0).toInt();
    }
    // Bing's two requests and 360 Search's five come to 7, the lowest final count accepted. A
    // counter that started over with each engine would stay below it.
    QVERIFY(done >= 7);
}

QTEST_GUILESS_MAIN(EngineProfilesTest)
#include "tst_engineprofiles.moc"
