#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kestrova;
using namespace kestrova::test;

// Runs against the real browser whose pages fail, stall or arrive late: what the status line says, and that
// no page is lost or walked twice.
class TestFailedPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: until a later test trusts the proxy's certificate, nothing in this process does.
    void untrustedCertificate();
    void firstPageFails_data();
    void firstPageFails();
    void laterPageFailsAndTheRunGoesOn();
    void slowPagesAreWaitedFor();
    void newSearchWhileThePreviousPageLoads();
};

namespace {

QString article(int page, int result)
{
    return u"https://www.example.net/soft/%1-%2.htm"_s.arg(page).arg(result);
}

// A result page of the engine's shape: two results (site link, then the title in a heading) and the pager.
QByteArray resultPage(int page, int pages)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=utf-8><title>r</title></head><body>"
                      "<ol id=b_results>";
    for (int result = 1; result <= 2; ++result) {
        const QByteArray href = article(page, result).toUtf8();
        html += "<li class=b_algo><div class=b_tpcn><a class=tilk href=\"" + href +
                "\"><div class=tptt>example.net</div><div class=b_attribution><cite>https://www.example.net"
                " &rsaquo; soft</cite></div></a></div><h2><a href=\"" +
                href + "\">Page " + QByteArray::number(page) + " result " + QByteArray::number(result) +
                "</a></h2></li>";
    }
    html += "<li class=b_pag><nav><ul>";
    for (int next = 2; next <= pages; ++next)
        html += "<li><a href=\"/search?q=%61&amp;first=" + QByteArray::number(next * 10 - 9) + "&amp;FORM=PERE\">" +
                QByteArray::number(next) + "</a></li>";
    return html + "</ul></nav></li></ol></body></html>";
}

int pageOf(const HttpRequest& request)
{
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    return query.queryItemValue(u"first"_s).toInt() / 10 + 1;
}

// A search session on the real browser with a manual timer, searching at a local host.
struct RealRun
{
    SearchSession session{std::make_unique<NetworkBrowser>(), std::make_unique<ManualPageTimer>()};
    NetworkBrowser& browser = static_cast<NetworkBrowser&>(session.browser());
    ResultList& results = session.results();
    UniqueLineList& pageQueue = session.pageQueue();
    StatusLine& status = session.status();
    ManualPageTimer& timer = static_cast<ManualPageTimer&>(session.timer());
    SearchRun& run = session.run();
    QStringList errors;
    QSignalSpy completed{&browser, &WebBrowser::DownloadComplete};
    QSignalSpy ended{&run, &SearchRun::runEnded};
    QStringList activities;

    explicit RealRun(const QString& host)
    {
        run.setSearchHost(host);
        run.setSpeedTextSource([] { return u"极快"_s; });
        QObject::connect(&session, &SearchSession::errorReported, &session,
                         [this](const QString& message) { errors << message; });
        QObject::connect(&status, &StatusLine::activityChanged, &session,
                         [this](const QString& text) { activities << text; });
    }

    // Waits for the n-th completion the browser reports.
    bool waitForCompletions(int count, int timeout = 30000)
    {
        return QTest::qWaitFor([&] { return completed.count() >= count; }, timeout);
    }

    RunOutcome outcome() const { return ended.isEmpty() ? RunOutcome{} : ended.first().first().value<RunOutcome>(); }
};

} // namespace

void TestFailedPages::untrustedCertificate()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalEngine engine;
    QVERIFY(engine.listen());
    engine.server.route("/search", HttpResponse::html(resultPage(1, 3)));
    RealRun r(engine.host());
    r.session.startSearch(u"a"_s);
    QVERIFY(r.waitForCompletions(1));
    QCOMPARE(r.status.activity(), u"查询失败：证书无效"_s);
    QVERIFY(r.status.detail().startsWith(u"https://"_s + engine.host() + u"/search?q="_s));
    QCOMPARE(r.results.count(), 0);
    QCOMPARE(engine.server.requestCount(), 0); // the page never left the proxy
}

void TestFailedPages::firstPageFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");

    QTest::newRow("connection refused") << u"refused"_s << u"查询失败：无法连接到搜索引擎"_s;
    QTest::newRow("timeout") << u"stall"_s << u"查询失败：连接超时"_s;
    QTest::newRow("HTTP 503") << u"503"_s << u"查询失败：服务器错误 503"_s;
    QTest::newRow("HTTP 404, not HTML") << u"404"_s << u"查询失败：服务器错误 404"_s;
    QTest::newRow("oversized page, declared") << u"huge"_s << u"查询失败：页面过大"_s;
    QTest::newRow("oversized page, streamed") << u"endless"_s << u"查询失败：页面过大"_s;
    QTest::newRow("not a web page") << u"pdf"_s << u"查询失败：返回的不是网页"_s;
    QTest::newRow("redirect loop") << u"loop"_s << u"查询失败：重定向过多"_s;
}

void TestFailedPages::firstPageFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");

    LocalEngine engine;
    QVERIFY(engine.listen(true));
    QString host = engine.host();
    if (fault == u"refused") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        host = u"127.0.0.1:%1"_s.arg(closed.serverPort());
    } else if (fault == u"stall") {
        engine.server.route("/search", HttpResponse::stalled());
    } else if (fault == u"503") {
        HttpResponse unavailable = HttpResponse::html("<html><body>busy <a href=/soft/1.htm>x</a></body></html>");
        unavailable.status = 503;
        engine.server.route("/search", unavailable);
    } else if (fault == u"404") {
        HttpResponse missing = HttpResponse::html("not here", "text/plain");
        missing.status = 404;
        engine.server.route("/search", missing);
    } else if (fault == u"huge") {
        engine.server.route("/search", HttpResponse::streamed({{"Content-Type", "text/html"}}, 9 * 1024 * 1024,
                                                              "<html><body>", " ", true));
    } else if (fault == u"endless") {
        engine.server.route("/search", HttpResponse::streamed({{"Content-Type", "text/html"}}, 9 * 1024 * 1024,
                                                              "<html><body>", " ", false));
    } else if (fault == u"pdf") {
        engine.server.route("/search", HttpResponse::html("%PDF-1.7 <a href=/soft/1.htm>", "application/pdf"));
    } else if (fault == u"loop") {
        // Two addresses sending each other back and forth.
        engine.server.route("/search", HttpResponse::redirect("/back"));
        engine.server.route("/back", HttpResponse::redirect("https://" + engine.host().toUtf8() + "/search?q=%61"));
    }

    RealRun r(host);
    if (fault == u"stall")
        r.browser.setTransferTimeout(1500ms);
    QSignalSpy failed(&r.browser, &WebBrowser::NavigateError);
    r.session.startSearch(u"a"_s);
    QVERIFY(r.waitForCompletions(1));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(r.status.activity(), text);
    // The whole story is there for the tooltip: the address and the reason.
    QVERIFY2(r.status.detail().startsWith(u"https://127.0.0.1:"_s), qPrintable(r.status.detail()));
    QVERIFY(r.status.detail().contains(text.mid(5)));
    QCOMPARE(r.status.tally(), u"共[0个资源]"_s);
    QVERIFY(r.results.lines().isEmpty());
    QVERIFY(!r.run.searchEnabled());

    // The run ends at the next tick as any run without further pages, and keeps saying why.
    r.timer.advance(2000);
    QVERIFY(r.run.searchEnabled());
    QVERIFY(!r.timer.isEnabled());
    QVERIFY(r.waitForCompletions(2)); // the blank page
    QCOMPARE(r.status.activity(), text);
    QCOMPARE(r.ended.count(), 1);
    QCOMPARE(r.outcome().kind, RunOutcome::Kind::FirstPageFailed);
    QCOMPARE(r.outcome().status, text);
    QVERIFY(!r.activities.contains(u"查询完毕..."_s));
    QVERIFY(r.errors.isEmpty());
}

void TestFailedPages::laterPageFailsAndTheRunGoesOn()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalEngine engine;
    QVERIFY(engine.listen(true));
    engine.server.route("/search", [](const HttpRequest& request) {
        const int page = pageOf(request);
        if (page == 2) {
            HttpResponse unavailable;
            unavailable.status = 503;
            return unavailable;
        }
        return HttpResponse::html(resultPage(page, 4));
    });
    RealRun r(engine.host());
    r.session.startSearch(u"a"_s);
    for (int page = 1; page <= 4; ++page) {
        QVERIFY(r.waitForCompletions(page));
        QVERIFY(r.status.activity().startsWith(u"查询完毕"_s)); // only the end says a page failed
        r.timer.advance(2000);
    }
    QVERIFY(r.waitForCompletions(5));
    QCOMPARE(r.status.activity(), u"查询完毕（1页未能载入）"_s);
    QVERIFY(r.status.detail().contains(u"first=11"_s));
    QCOMPARE(r.outcome().kind, RunOutcome::Kind::Finished);
    QCOMPARE(r.outcome().failedPages, 1);
    QCOMPARE(r.results.lines(),
             (QStringList{u"Page 1 result 1<|>"_s + article(1, 1), u"Page 1 result 2<|>"_s + article(1, 2),
                          u"Page 3 result 1<|>"_s + article(3, 1), u"Page 3 result 2<|>"_s + article(3, 2),
                          u"Page 4 result 1<|>"_s + article(4, 1), u"Page 4 result 2<|>"_s + article(4, 2)}));
    QCOMPARE(r.status.tally(), u"共[6个资源]"_s);
    QVERIFY(r.errors.isEmpty());
}

void TestFailedPages::slowPagesAreWaitedFor()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalEngine engine;
    QVERIFY(engine.listen(true));
    // Every later page is held until ticks have come while it was on its way; page 3 never answers at all.
    engine.server.route("/search", [](const HttpRequest& request) {
        const int page = pageOf(request);
        if (page == 3)
            return HttpResponse::stalled();
        HttpResponse slow = HttpResponse::html(resultPage(page, 5));
        slow.hold = page > 1;
        return slow;
    });
    RealRun r(engine.host());
    r.browser.setTransferTimeout(1500ms);
    QSignalSpy navigateErrors(&r.browser, &WebBrowser::NavigateError);
    r.session.startSearch(u"a"_s);
    QVERIFY(r.waitForCompletions(1));
    QCOMPARE(r.pageQueue.count(), 4);
    r.timer.advance(2000); // sends for page 2
    for (int page = 2; page <= 5; ++page) {
        QCOMPARE(r.run.pages().size(), page);
        QVERIFY(QTest::qWaitFor([&] { return engine.server.requestCount() == page; }, 30000));
        // Ticks while the page is on its way: the browser is not sent elsewhere.
        r.timer.advance(2000);
        r.timer.advance(2000);
        QCOMPARE(r.run.pages().size(), page);
        QCOMPARE(r.completed.count(), page - 1);
        QCOMPARE(engine.server.heldCount(), page == 3 ? 0 : 1);
        engine.server.releaseHeld(); // page 3 has nothing to release: it runs into the timeout
        QVERIFY(r.waitForCompletions(page));
        // The step the ticks left due runs as soon as the page is in: the next page goes, or the run ends.
    }
    QVERIFY(r.waitForCompletions(6));
    QCOMPARE(r.ended.count(), 1);
    QCOMPARE(r.completed.count(), 6); // five result pages and the blank one, none abandoned
    QCOMPARE(navigateErrors.count(), 1);
    QStringList pages;
    for (const HttpRequest& request : engine.server.requests())
        pages << QString::number(pageOf(request));
    QCOMPARE(pages, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    QStringList expected;
    for (int page : {1, 2, 4, 5})
        expected << u"Page %1 result 1<|>"_s.arg(page) + article(page, 1)
                 << u"Page %1 result 2<|>"_s.arg(page) + article(page, 2);
    QCOMPARE(r.results.lines(), expected);
    QCOMPARE(r.status.activity(), u"查询完毕（1页未能载入）"_s);
    // The first page is asked for as typed, the next ones as followed from the result page before them.
    const QByteArray origin = "https://" + engine.host().toUtf8();
    QVERIFY(engine.server.requests().at(0).header("Referer").isEmpty());
    QCOMPARE(engine.server.requests().at(1).header("Referer"), origin + "/search?q=a");
    QCOMPARE(engine.server.requests().at(2).header("Referer"), origin + "/search?q=a&first=11&FORM=PERE");
}

void TestFailedPages::newSearchWhileThePreviousPageLoads()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalEngine engine;
    QVERIFY(engine.listen(true));
    // The old query's page 2 is slow to come; the new query has results of its own and no pager.
    engine.server.route("/search", [](const HttpRequest& request) {
        if (request.target.contains("q=new")) // the escapes of letters are undone on the way
            return HttpResponse::html("<!DOCTYPE html><a href=\"https://n.example/soft/new.htm\">new</a>");
        HttpResponse page = HttpResponse::html(resultPage(pageOf(request), 3));
        page.hold = pageOf(request) == 2;
        return page;
    });
    RealRun r(engine.host());
    r.session.startSearch(u"a"_s);
    QVERIFY(r.waitForCompletions(1));
    r.timer.advance(2000); // page 2 of the old query starts loading
    QVERIFY(r.browser.Busy());
    QVERIFY(QTest::qWaitFor([&] { return engine.server.heldCount() == 1; }, 30000));
    r.session.setSearchEnabled(true);
    r.session.startSearch(u"new"_s);
    QVERIFY(r.waitForCompletions(3));  // the abandoned page 2, then the new first page
    engine.server.releaseHeld();       // the old page 2 answers after all, to a request given up
    QCoreApplication::processEvents(); // whatever that answer set going is delivered before the rows are read
    QCOMPARE(r.results.lines(), QStringList{u"new<|>https://n.example/soft/new.htm"_s});
    QVERIFY(r.pageQueue.lines().isEmpty());
    r.timer.advance(2000);
    r.timer.advance(2000);
    QVERIFY(r.waitForCompletions(4));
    QCOMPARE(r.results.lines(), QStringList{u"new<|>https://n.example/soft/new.htm"_s});
    QStringList asked;
    for (const HttpRequest& request : engine.server.requests())
        asked << QString::fromUtf8(request.target);
    QCOMPARE(asked.last(), u"/search?q=new"_s);
    QCOMPARE(asked.count(u"/search?q=%61&first=21&FORM=PERE"_s), 0);
}

QTEST_GUILESS_MAIN(TestFailedPages)
#include "tst_failedpages.moc"
