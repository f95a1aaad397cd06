#include "LocalHttpServer.h"
#include "LocalTlsProxy.h"
#include "ManualPageTimer.h"
#include "browser/LegacyCodec.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <exception>

Q_DECLARE_METATYPE(kestrova::test::HttpResponse)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kestrova;
using namespace kestrova::test;

// Faulty servers met in the middle of a paging run on the real browser: whatever the server does, the
// completion is reported, the next tick loads the next queued page, and only links that really were in
// a page that loaded are listed.
class TestFaultyServers : public QObject
{
    Q_OBJECT
private slots:
    void faultyPageInRun_data();
    void faultyPageInRun();
};

namespace {

QByteArray linkTo(const QByteArray& href, const QByteArray& text)
{
    return "<a href=\"" + href + "\">" + text + "</a>";
}

// Pages are HTML unless a row says otherwise.
const QByteArray html = "text/html; charset=utf-8";

} // namespace

void TestFaultyServers::faultyPageInRun_data()
{
    // The faulty page is the first queued page; its route answers /fault on the plain server, unless
    // the row names another address ({plain} and {secure} are the two origins, {closed} a closed port).
    QTest::addColumn<QString>("address");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QStringList>("listed"); // entries from the faulty page

    const QByteArray softLink = linkTo("/soft/fault.htm", "坏页");
    const QByteArray page = "<!DOCTYPE html><title>t</title>" + softLink;
    const QString plain = u"{plain}/fault?p=2&first=11"_s;

    QTest::newRow("connection refused") << u"http://127.0.0.1:{closed}/fault?p=2&first=11"_s << HttpResponse() << 10'000
                                        << QStringList();
    QTest::newRow("reset in the middle of the body")
        << plain << HttpResponse::resetMidBody({{"Content-Type", html}}, 100'000, page) << 10'000 << QStringList();
    QTest::newRow("stall past the transfer timeout") << plain << HttpResponse::stalled() << 300 << QStringList();

    HttpResponse notFound = HttpResponse::html(page);
    notFound.status = 404;
    QTest::newRow("404 with an HTML body") << plain << notFound << 10'000 << QStringList();
    HttpResponse serverError = HttpResponse::html(page);
    serverError.status = 500;
    QTest::newRow("500 with an HTML body") << plain << serverError << 10'000 << QStringList();
    QTest::newRow("redirect loop") << plain << HttpResponse::redirect("/fault?p=2&first=11") << 10'000 << QStringList();
    // The secure page sends the browser down to plain http, where a page with a link waits: never loaded.
    QTest::newRow("redirect from https to http")
        << u"{secure}/fault?p=2&first=11"_s << HttpResponse::redirect("{plain}/downgraded") << 10'000 << QStringList();

    QTest::newRow("50 MB body") << plain
                                << HttpResponse::streamed({{"Content-Type", html}}, 50'000'000, page, "<p>filler</p>\n")
                                << 60'000 << QStringList();
    QTest::newRow("50 MB body, length declared")
        << plain << HttpResponse::streamed({{"Content-Type", html}}, 50'000'000, page, "<p>filler</p>\n", true)
        << 60'000 << QStringList();
    QTest::newRow("gzip bomb inflating past the page cap")
        << plain << HttpResponse::gzipped(html, page, 64 * 1024 * 1024) << 60'000 << QStringList();

    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + page + QByteArray(4096, '\0');
    QTest::newRow("binary image/png body") << plain << HttpResponse::html(png, "image/png") << 10'000 << QStringList();

    // Bytes that are no UTF-8 come out as replacement characters, in the text as in the address.
    const QByteArray invalid = "<!DOCTYPE html>" + linkTo("/soft/\xff\xfe.htm", "坏\xc3(字\x80");
    QTest::newRow("invalid UTF-8") << plain << HttpResponse::html(invalid) << 10'000
                                   << QStringList{u"坏\uFFFD(字\uFFFD<|>{plain}/soft/%EF%BF%BD%EF%BF%BD.htm"_s};
    const QByteArray gbkPage = "<!DOCTYPE html><meta charset=\"gbk\">" +
                               kestrova::LegacyCodec("GBK").encode(u"<a href=\"/soft/gbk.htm\">软件下载</a>"_s);
    QTest::newRow("GBK page") << plain << HttpResponse::html(gbkPage, "text/html") << 10'000
                              << QStringList{u"软件下载<|>{plain}/soft/gbk.htm"_s};

    HttpResponse trickle = HttpResponse::html(page + QByteArray(100, ' '));
    trickle.chunkSize = 1;
    trickle.chunkInterval = 2ms;
    QTest::newRow("trickled one byte at a time")
        << plain << trickle << 30'000 << QStringList{u"坏页<|>{plain}/soft/fault.htm"_s};
}

void TestFaultyServers::faultyPageInRun()
{
    // The pages come through the local https engine.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QFETCH(QString, address);
    QFETCH(HttpResponse, response);
    QFETCH(int, timeoutMs);
    QFETCH(QStringList, listed);

    LocalHttpServer server;
    QVERIFY(server.listen());
    LocalTlsProxy proxy(server.port(), QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.crt"),
                        QStringLiteral(KESTROVA_TEST_DATA "/search/localhost-test.key"));
    QVERIFY(proxy.listen());
    LocalTlsProxy::trust(proxy.certificate());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const QString plainOrigin = server.url(QString()).toString();
    const QString secureOrigin = u"https://127.0.0.1:%1"_s.arg(proxy.port());
    const auto expand = [&](QString text) {
        return text.replace(u"{plain}"_s, plainOrigin)
            .replace(u"{secure}"_s, secureOrigin)
            .replace(u"{closed}"_s, QString::number(closedPort));
    };
    address = expand(address);
    for (QString& entry : listed)
        entry = expand(entry);
    for (auto& [name, value] : response.headers)
        value = expand(QString::fromUtf8(value)).toUtf8();

    // The first page queues the faulty page and a good one behind it.
    const QString nextAddress = plainOrigin + u"/next?p=3&first=21"_s;
    server.route("/search", HttpResponse::html("<!DOCTYPE html>" + linkTo("/soft/first.htm", "first") +
                                               linkTo(address.toUtf8().replace("&", "&amp;"), "2") +
                                               linkTo(nextAddress.toUtf8().replace("&", "&amp;"), "3")));
    server.route("/fault", response);
    server.route("/next", HttpResponse::html("<!DOCTYPE html>" + linkTo("/soft/next.htm", "next")));
    server.route("/downgraded", HttpResponse::html("<!DOCTYPE html>" + linkTo("/soft/downgraded.htm", "downgraded")));

    SearchSession session(std::make_unique<NetworkBrowser>(), std::make_unique<ManualPageTimer>());
    auto& browser = static_cast<NetworkBrowser&>(session.browser());
    browser.setTransferTimeout(std::chrono::milliseconds(timeoutMs));
    const ResultList& results = session.results();
    const UniqueLineList& pageQueue = session.pageQueue();
    const StatusLine& status = session.status();
    auto& timer = static_cast<ManualPageTimer&>(session.timer());
    SearchRun& run = session.run();
    QStringList errors;
    connect(&session, &SearchSession::errorReported, this, [&errors](const QString& message) { errors << message; });
    run.setSearchHost(u"127.0.0.1:%1"_s.arg(proxy.port()));
    run.setSpeedTextSource([] { return u"极快"_s; });
    QSignalSpy completed(&browser, &WebBrowser::DownloadComplete);

    session.startSearch(u"q"_s);
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 30'000);
    QCOMPARE(pageQueue.lines(), (QStringList{address, nextAddress}));

    // The faulty page, then the good one, then the end of the run.
    for (int tick = 1; tick <= 3; ++tick) {
        timer.advance(2000);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), tick + 1, timeoutMs + 60'000);
        QVERIFY(!browser.Busy());
        if (tick == 1)
            QVERIFY2(timer.isEnabled(), "the run must go on after the faulty page");
    }
    QCOMPARE(server.requestCount("/next"), 1);
    QCOMPARE(server.requestCount("/downgraded"), 0);

    QStringList expected{u"first<|>%1/soft/first.htm"_s.arg(secureOrigin)};
    expected += listed;
    expected << u"next<|>%1/soft/next.htm"_s.arg(plainOrigin);
    QCOMPARE(results.lines(), expected);
    QCOMPARE(status.tally(), u"共[%1个资源]"_s.arg(expected.size()));
    QVERIFY(run.searchEnabled());
    QVERIFY(!timer.isEnabled());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestFaultyServers)
#include "tst_faultyservers.moc"
