/*
 * Runs searches through a SearchSession against a scripted engine on a local server, then reads
 * the server's request log to tell whether and when "/" was fetched before "/search". The server
 * has to listen before its host is given to the run, and the host and the first-visit switch are
 * set before the search starts. The session owns the browser and a manual page timer. Chromium
 * cases skip themselves when it cannot be used, while the light browser needs only TLS.
 */
#include "ChromiumTestHome.h"
#include "ManualPageTimer.h"
#include "ScriptedEngine.h"
#include "browser/ChromiumBrowser.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// Before the first search of a session on an engine, the browser loads the engine's home page once, for
// the cookies a visitor has; whatever that visit gives, the search goes on. Both browsers alike.
class TestFirstVisit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void onceASession_data();
    void onceASession();
    void failedVisitStopsNothing_data();
    void failedVisitStopsNothing();
    void newBrowserProcessVisitsAgain();
    void offUnlessAsked();

private:
    std::unique_ptr<WebBrowser> browser(const QString& kind);
    // Empty when Chromium can run; otherwise the reason, which the tests give as their skip
    // message.
    QString m_unusable;
};

namespace {

// Runs one search to its first page and stops it there.
bool firstPage(SearchSession& session, const QString& query = ScriptedEngine::query())
{
    // The outcome is taken before stop(), and stop() also runs after a timeout, so no search is
    // left going when the caller starts the next.
    session.startSearch(query);
    const bool loaded = QTest::qWaitFor([&] { return session.run().pagesDone() >= 1; }, 60'000);
    session.stop();
    return loaded;
}

// The pages asked for, in order; a browser's own asks for the site's icon are not the finder's.
QStringList paths(const LocalHttpServer& server)
{
    // Repeats stay in the list, so a second visit would show as a second "/".
    QStringList list;
    for (const HttpRequest& request : server.requests())
        if (request.path() != "/favicon.ico")
            list << QString::fromUtf8(request.path());
    return list;
}

} // namespace

void TestFirstVisit::initTestCase()
{
    // A skip here skips the whole class.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    m_unusable = ChromiumTestHome::prepare();
}

// Null stands for a Chromium that cannot run. The caller has to test for it before moving the
// pointer on, and skip there, since QSKIP leaves only the function it is written in.
std::unique_ptr<WebBrowser> TestFirstVisit::browser(const QString& kind)
{
    if (kind == u"light"_s)
        return std::make_unique<NetworkBrowser>();
    if (!m_unusable.isEmpty())
        return nullptr;
    return std::make_unique<ChromiumBrowser>();
}

void TestFirstVisit::onceASession_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("chromium") << u"chromium"_s;
}

void TestFirstVisit::onceASession()
{
    QFETCH(QString, kind);
    auto web = browser(kind);
    if (!web)
        QSKIP(qPrintable(m_unusable));
    ScriptedEngine engine;
    engine.routes();
    HttpResponse home = HttpResponse::html("<!DOCTYPE html><title>搜索</title>");
    // Path=/ makes the cookie valid for /search as well, and Secure ties it to https, which the
    // engine speaks.
    home.addHeader("Set-Cookie", "visited=1; Path=/; Secure");
    engine.server.route("/", home);
    QVERIFY(engine.listen(true));
    SearchSession session(std::move(web), std::make_unique<ManualPageTimer>());
    session.run().setSearchHost(engine.host());
    session.run().setFirstVisits(true);

    QVERIFY(firstPage(session));
    // Another query in the same session adds a third request but no second "/".
    QVERIFY(firstPage(session, u"7z"_s));
    QCOMPARE(paths(engine.server), (QStringList{u"/"_s, u"/search"_s, u"/search"_s}));
    // The searches carry what the visit set.
    for (const HttpRequest& request : engine.server.requests())
        if (request.path() == "/search")
            QVERIFY2(request.header("Cookie").contains("visited=1"), request.header("Cookie").constData());
    QCOMPARE(session.results().lines().mid(0, ScriptedEngine::resultsPerPage), ScriptedEngine::rowsOf(1));
}

void TestFirstVisit::failedVisitStopsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("light, 500") << u"light"_s << 500;
    QTest::newRow("light, 404") << u"light"_s << 404;
    QTest::newRow("chromium, 500") << u"chromium"_s << 500;
}

void TestFirstVisit::failedVisitStopsNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    auto web = browser(kind);
    if (!web)
        QSKIP(qPrintable(m_unusable));
    ScriptedEngine engine;
    engine.routes();
    HttpResponse broken = HttpResponse::html("<title>error</title>");
    broken.status = status;
    engine.server.route("/", broken);
    QVERIFY(engine.listen(true));
    SearchSession session(std::move(web), std::make_unique<ManualPageTimer>());
    session.run().setSearchHost(engine.host());
    session.run().setFirstVisits(true);
    QSignalSpy ended(&session.run(), &SearchRun::runEnded);

    // firstPage() would stop the run, and the count of runEnded below has to speak of the failed
    // visit alone.
    session.startSearch(ScriptedEngine::query());
    QTRY_VERIFY_WITH_TIMEOUT(session.run().pagesDone() >= 1, 60'000);
    QCOMPARE(paths(engine.server), (QStringList{u"/"_s, u"/search"_s}));
    QCOMPARE(session.results().lines(), ScriptedEngine::rowsOf(1));
    QCOMPARE(ended.count(), 0); // nothing said of the visit
    QVERIFY(!session.status().activity().startsWith(u"查询失败"_s));
}

void TestFirstVisit::newBrowserProcessVisitsAgain()
{
    if (!m_unusable.isEmpty())
        QSKIP(qPrintable(m_unusable));
    ScriptedEngine engine;
    engine.routes();
    QVERIFY(engine.listen(true));
    auto chromium = std::make_unique<ChromiumBrowser>();
    // Taken before ownership moves to the session; usable only while the session keeps the
    // browser.
    ChromiumBrowser& browser = *chromium;
    SearchSession session(std::move(chromium), std::make_unique<ManualPageTimer>());
    session.run().setSearchHost(engine.host());
    session.run().setFirstVisits(true);
    QVERIFY(firstPage(session));
    // The page count may reach 1 before the browser is idle, so closing waits for that.
    QTRY_VERIFY_WITH_TIMEOUT(!browser.Busy(), 30'000);
    // Its profile, cookies and all, went with the process (as after ten idle minutes).
    browser.closeBrowser();
    QVERIFY(firstPage(session));
    // The session object is the same but the process is new, so each of the two searches brings
    // one "/".
    QCOMPARE(paths(engine.server).count(u"/"_s), 2);
}

void TestFirstVisit::offUnlessAsked()
{
    ScriptedEngine engine;
    engine.routes();
    QVERIFY(engine.listen(true));
    SearchSession session(std::make_unique<NetworkBrowser>(), std::make_unique<ManualPageTimer>());
    session.run().setSearchHost(engine.host());
    // setFirstVisits() has not been called, so this runs on the default.
    QVERIFY(firstPage(session));
    QCOMPARE(paths(engine.server), QStringList{u"/search"_s});
}

QTEST_GUILESS_MAIN(TestFirstVisit)
#include "tst_firstvisit.moc"
