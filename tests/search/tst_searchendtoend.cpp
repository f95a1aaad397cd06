/*
 * Drives whole searches through SearchSession and NetworkBrowser, with pages coming from a
 * LocalHttpServer that the browser reaches through a LocalTlsProxy. The page timer is a
 * ManualPageTimer, so a test steps the clock by hand while the page loads run over real sockets
 * and have to be waited for. The order of setup matters: the server listens first, the proxy is
 * built on its port, the certificate is registered, and then the search starts. The outcome is
 * read from the session's rows, status and signals, and the paging test also compares the requests
 * the server recorded.
 */
#include "LocalHttpServer.h"
#include "LocalTlsProxy.h"
#include "ManualPageTimer.h"
#include "SearchHarness.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// A whole search against the real browser: the engine's pages come from a local server behind https.
class TestSearchEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void runHarvestsEveryPageInOrder();
    void engineRedirectsUnwrappedAgainstTheFinalAddress();
};

namespace {

// Counts the heading links to outside articles on a page. A page yields one row more than this,
// because resultPage adds a local article, and the row arithmetic in the paging test relies on
// that.
constexpr int resultsPerPage = 3;

// Page 2, result 3 gives a path of /soft/23.htm. The served page and the expected rows both use
// this function and articleText, so they stay in step.
QString articleAddress(int page, int result)
{
    return u"https://www.example.net/soft/%1%2.htm"_s.arg(page).arg(result);
}

QString articleText(int page, int result)
{
    return u"软件 %1-%2 下载"_s.arg(page).arg(result);
}

// A result page shaped like the engine's: organic results, a link that is no article, and the pager
// (pages 2 to 4 and "next", which points at page 2 again) on every page.
QByteArray resultPage(int page)
{
    QString html = u"<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>下载 - 搜索</title>"
                   "</head><body><ol id=\"b_results\">\n"_s;
    // The two-argument arg fills %1 and %2 in one pass, which leaves %3 for the page number.
    for (int result = 1; result <= resultsPerPage; ++result)
        html += u"<li class=\"b_algo\"><h2><a target=\"_blank\" href=\"%1\">%2</a></h2><div class=\"b_caption\">"
                "<p>第 %3 页的结果</p></div></li>\n"_s.arg(articleAddress(page, result), articleText(page, result))
                    .arg(page);
    // The local link is relative and ends in upper-case .HTML, and a row is expected for it with
    // that spelling kept. The .php link must leave no row.
    html += u"<li class=\"b_algo\"><h2><a href=\"/soft/local%1.HTML\">本站 %1</a></h2>"
            "<a href=\"https://www.example.net/news/%1.php\">新闻</a></li>\n"_s.arg(page);
    // This part goes in without arg, which would take the %8 of an encoded byte such as %8B for a
    // place marker and overwrite it. The "next" link differs from the page 2 link in its FORM
    // value, PORE against PERE, so comparing whole addresses would not show the two as the same
    // page.
    html += u"<li class=\"b_pag\"><nav><ul>"
            "<li><a class=\"b_widePag sb_bp\" aria-label=\"第 2 页\" "
            "href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first=11&amp;FORM=PERE\">2</a></li>"
            "<li><a class=\"b_widePag sb_bp\" aria-label=\"第 3 页\" "
            "href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first=21&amp;FORM=PERE1\">3</a></li>"
            "<li><a class=\"b_widePag sb_bp\" aria-label=\"第 4 页\" "
            "href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first=31&amp;FORM=PERE2\">4</a></li>"
            "<li><a class=\"sb_pagN\" title=\"下一页\" "
            "href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first=11&amp;FORM=PORE\"><div class=\"sw_next\">下一页</div>"
            "</a></li></ul></nav></li></ol></body></html>\n"_s;
    return html.toUtf8();
}

} // namespace

void TestSearchEndToEnd::runHarvestsEveryPageInOrder()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalHttpServer server;
    QVERIFY(server.listen());
    // The first request has no "first" parameter, so toInt gives 0 and page 1 is served. Otherwise
    // integer division finds the page: 11 / 10 + 1 is 2 and 31 / 10 + 1 is 4.
    server.route("/search", [](const HttpRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        const int first = query.queryItemValue(u"first"_s).toInt();
        return first == 0 ? HttpResponse::html(resultPage(1)) : HttpResponse::html(resultPage(first / 10 + 1));
    });
    LocalTlsProxy proxy(server.port(), QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.crt"),
                        QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.key"));
    QVERIFY(proxy.listen());
    LocalTlsProxy::trust(proxy.certificate());
    const QString origin = u"https://127.0.0.1:%1"_s.arg(proxy.port());

    // The session owns the browser and the timer from here on, so the references below are valid
    // only while it lives.
    SearchSession session(std::make_unique<NetworkBrowser>(), std::make_unique<ManualPageTimer>());
    WebBrowser& browser = session.browser();
    ResultList& results = session.results();
    UniqueLineList& pageQueue = session.pageQueue();
    StatusLine& status = session.status();
    auto& timer = static_cast<ManualPageTimer&>(session.timer());
    SearchRun& run = session.run();
    // Checks the model's consistency as rows arrive and turns a violation into a test failure, so
    // it has to exist before the search starts.
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
    run.setSearchHost(u"127.0.0.1:%1"_s.arg(proxy.port()));
    run.setSpeedTextSource([] { return u"极快"_s; });
    QStringList errors;
    connect(&session, &SearchSession::errorReported, this, [&](const QString& message) { errors << message; });
    // A spy records only what is emitted after its creation, so both are made before startSearch.
    QSignalSpy completed(&browser, &WebBrowser::DownloadComplete);
    QSignalSpy harvested(&run, &SearchRun::rowsHarvested);

    session.startSearch(u"下载"_s);
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 30000);
    // Pages 2 to 4: "next" asks for page 2 again and is not queued a second time.
    QCOMPARE(pageQueue.count(), 3);
    QVERIFY(timer.isEnabled());
    QCOMPARE(timer.remaining(), 2000);
    // Three ticks load the queued pages, the fourth ends the run with the blank page.
    for (int tick = 1; tick <= 4; ++tick) {
        // Covers exactly the interval checked above, so the tick comes without two seconds of real
        // waiting.
        timer.advance(2000);
        // Page 1 accounts for the extra one: tick 1 brings the count to 2 and tick 4 to 5. Waiting
        // here also keeps the next tick from arriving while a page is still loading.
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), tick + 1, 30000);
    }

    QStringList targets;
    for (const HttpRequest& request : server.requests())
        targets << QString::fromUtf8(request.target);
    // The pager addresses arrive with &amp; decoded to & and the percent-encoding of the query
    // intact. The blank page never reaches the server, hence four requests against five
    // completions.
    QCOMPARE(targets,
             (QStringList{u"/search?q=%E4%B8%8B%E8%BD%BD"_s, u"/search?q=%E4%B8%8B%E8%BD%BD&first=11&FORM=PERE"_s,
                          u"/search?q=%E4%B8%8B%E8%BD%BD&first=21&FORM=PERE1"_s,
                          u"/search?q=%E4%B8%8B%E8%BD%BD&first=31&FORM=PERE2"_s}));

    QStringList expected;
    for (int page = 1; page <= 4; ++page) {
        for (int result = 1; result <= resultsPerPage; ++result)
            expected << articleText(page, result) + u"<|>"_s + articleAddress(page, result);
        // The first arg replaces both %1 markers and the second puts the origin in %2, so page 3
        // gives the title 本站 3 and a path of /soft/local3.HTML.
        expected << u"本站 %1<|>%2/soft/local%1.HTML"_s.arg(page).arg(origin);
    }
    QCOMPARE(results.lines(), expected);
    // Each row under the page it came from, reported once per page.
    QCOMPARE(harvested.count(), 4);
    // With four rows to a page, rows 0 to 3 give page 1, row 4 gives 4 / 4 + 1 = 2 and row 15
    // gives page 4.
    for (int row = 0; row < results.count(); ++row)
        QCOMPARE(results.at(row).page, row / (resultsPerPage + 1) + 1);
    QVERIFY(results.at(0).titled);

    // The state of an ended run, and it stays so.
    QCOMPARE(browser.linkCount(), 0); // the blank page
    QCOMPARE(pageQueue.count(), 0);
    QVERIFY(run.searchEnabled());
    QVERIFY(run.secondSearch());
    QVERIFY(!timer.isEnabled());
    QCOMPARE(status.activity(), u"查询完毕..."_s);
    QCOMPARE(status.tally(), u"共[%1个资源]"_s.arg(expected.size()));
    QVERIFY(errors.isEmpty());
    // Far longer than the page interval, so a timer left running would tick here and raise the
    // counts below.
    timer.advance(60000);
    QCoreApplication::processEvents(); // a navigation a tick made would have reported by now
    QCOMPARE(completed.count(), 5);
    QCOMPARE(server.requests().size(), 4);
}

// The search address redirects to /r/serp, which makes the base visible in the result:
// "soft/here.htm" must become /r/soft/here.htm, whereas resolving it against /search would give
// /soft/here.htm.
void TestSearchEndToEnd::engineRedirectsUnwrappedAgainstTheFinalAddress()
{
    // The engine's click-tracking links, on a page reached through a redirect: relative targets resolve
    // against the address the browser ended at, not the one it was sent to.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalHttpServer server;
    QVERIFY(server.listen());
    // Packs the target as "a1" plus unpadded base64url in the u parameter: "soft/here.htm" becomes
    // u=a1c29mdC9oZXJlLmh0bQ. The ampersands are written as entities because the result goes into
    // an HTML attribute.
    const auto wrap = [](const QByteArray& origin, const QByteArray& target) {
        return origin + "/ck/a?!&amp;&amp;p=0c1d2e3f&amp;ptn=3&amp;ver=2&amp;u=a1" +
               target.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + "&amp;ntb=1";
    };
    server.route("/search", HttpResponse::redirect("/r/serp"));
    // Three cases share the page: a relative target, an absolute target behind a scheme-relative
    // wrapper, and a payload that is not base64. The last must give neither a row nor an error.
    server.route("/r/serp", HttpResponse::html("<!DOCTYPE html><html><body><ol>"
                                               "<li><a href=\"" +
                                               wrap("https://www.bing.com", "soft/here.htm") +
                                               "\">relative</a></li><li><a href=\"" +
                                               wrap("//cn.bing.com", "https://www.pc6.com/soft/1.html") +
                                               "\">pc6</a></li>"
                                               "<li><a href=\"https://www.bing.com/ck/a?u=a1%%%\">garbage</a></li>"
                                               "</ol></body></html>"));

    LocalTlsProxy proxy(server.port(), QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.crt"),
                        QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.key"));
    QVERIFY(proxy.listen());
    LocalTlsProxy::trust(proxy.certificate());

    SearchSession session(std::make_unique<NetworkBrowser>(), std::make_unique<ManualPageTimer>());
    WebBrowser& browser = session.browser();
    const ResultList& results = session.results();
    const StatusLine& status = session.status();
    session.run().setSearchHost(u"127.0.0.1:%1"_s.arg(proxy.port()));
    QStringList errors;
    connect(&session, &SearchSession::errorReported, this, [&](const QString& message) { errors << message; });
    QSignalSpy completed(&browser, &WebBrowser::DownloadComplete);

    const QString origin = u"https://127.0.0.1:%1"_s.arg(proxy.port());
    session.startSearch(u"x"_s);
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 30000);
    // Already at the first completion the address has to be the redirect's end, since the rows are
    // resolved against it.
    QCOMPARE(browser.LocationURL(), origin + u"/r/serp"_s);
    QCOMPARE(results.lines(), (QStringList{u"relative<|>"_s + origin + u"/r/soft/here.htm"_s,
                                           u"pc6<|>https://www.pc6.com/soft/1.html"_s}));
    QCOMPARE(status.tally(), u"共[2个资源]"_s);
    QVERIFY(errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestSearchEndToEnd)
#include "tst_searchendtoend.moc"
