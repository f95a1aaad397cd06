#include "ChromiumTestHome.h"
#include "LocalHttpServer.h"
#include "LocalTlsProxy.h"
#include "browser/ChromiumBrowser.h"
#include "browser/NetworkBrowser.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kestrova;
using namespace kestrova::test;

Q_DECLARE_METATYPE(kestrova::test::HttpResponse)

// What both browsers promise the run alike, each checked on the light browser and on Chromium with the same
// servers: the numbers and order of the reports, each failure kind, the rows of the same pages, redirects.
// One Chromium serves every row of the test case, as one serves a session.
class TestBrowserContract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reportsInOrder_data();
    void reportsInOrder();
    void abandonedNavigation_data();
    void abandonedNavigation();
    void failureKinds_data();
    void failureKinds();
    void certificateNotTrusted_data();
    void certificateNotTrusted();
    void sameRows_data();
    void sameRows();
    void redirectChain_data();
    void redirectChain();

private:
    WebBrowser* browser(const QString& kind);
    void addBrowserRows(const char* name = nullptr);

    std::unique_ptr<NetworkBrowser> m_light;
    std::unique_ptr<ChromiumBrowser> m_chromium;
    QString m_chromiumUnusable;
};

namespace {

// Every report of a browser in order, by number relative to the first navigation a row makes.
struct Reports
{
    Reports(WebBrowser& browser, NavigationId base) : m_browser(browser), m_base(base)
    {
        m_connections << QObject::connect(&browser, &WebBrowser::DownloadBegin, &browser,
                                          [this](NavigationId id) { lines << u"begin %1"_s.arg(id - m_base); });
        m_connections << QObject::connect(
            &browser, &WebBrowser::NavigateError, &browser,
            [this](const QString& address, const NavigateFailure& failure, NavigationId id) {
                lines << u"error %1"_s.arg(id - m_base);
                failures << failure;
                addresses << address;
            });
        m_connections << QObject::connect(&browser, &WebBrowser::DownloadComplete, &browser, [this](NavigationId id) {
            lines << u"complete %1 busy %2"_s.arg(id - m_base).arg(m_browser.Busy());
            ++completions;
        });
    }
    ~Reports()
    {
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
    }

    QStringList lines;
    QList<NavigateFailure> failures;
    QStringList addresses;
    int completions = 0;

private:
    WebBrowser& m_browser;
    NavigationId m_base;
    QList<QMetaObject::Connection> m_connections;
};

// Loads an address and waits for its completion; the deadline only ends a hung test.
bool load(WebBrowser& browser, const QString& address, Reports& reports, int timeoutMs = 60'000)
{
    const int before = reports.completions;
    const NavigationId id = browser.Navigate(address);
    return QTest::qWaitFor(
               [&] { return reports.completions > before && !browser.Busy() && browser.documentNavigation() >= id; },
               timeoutMs) ||
           reports.completions > before;
}

QStringList rows(const WebBrowser& browser)
{
    QStringList list;
    for (int i = 0; i < browser.linkCount(); ++i)
        list << browser.innerText(i) + u"<|>"_s + browser.href(i) + (browser.inHeading(i) ? u" [h]"_s : u""_s);
    return list;
}

QByteArray fixture(const QString& path)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

} // namespace

void TestBrowserContract::initTestCase()
{
    qRegisterMetaType<NavigateFailure>();
    m_light = std::make_unique<NetworkBrowser>();
    m_chromiumUnusable = ChromiumTestHome::prepare();
    if (m_chromiumUnusable.isEmpty())
        m_chromium = std::make_unique<ChromiumBrowser>();
}

void TestBrowserContract::cleanupTestCase()
{
    m_chromium.reset();
}

void TestBrowserContract::addBrowserRows(const char* name)
{
    const QString prefix = name ? QString::fromUtf8(name) + u", "_s : QString();
    QTest::newRow(qPrintable(prefix + u"light"_s)) << u"light"_s;
    QTest::newRow(qPrintable(prefix + u"chromium"_s)) << u"chromium"_s;
}

WebBrowser* TestBrowserContract::browser(const QString& kind)
{
    if (kind == u"light"_s)
        return m_light.get();
    if (!m_chromium)
        return nullptr;
    return m_chromium.get();
}

#define TAKE_BROWSER(variable)                                                                                         \
    QFETCH(QString, kind);                                                                                             \
    WebBrowser* variable = browser(kind);                                                                              \
    if (!variable)                                                                                                     \
        QSKIP(qPrintable(m_chromiumUnusable));

void TestBrowserContract::reportsInOrder_data()
{
    QTest::addColumn<QString>("kind");
    addBrowserRows();
}

void TestBrowserContract::reportsInOrder()
{
    TAKE_BROWSER(web);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/a", HttpResponse::html("<title>A</title><a href=\"/soft/a.htm\">甲</a>"));
    Reports reports(*web, web->documentNavigation() > 0 ? web->documentNavigation() : 0);
    const NavigationId base = web->documentNavigation();

    const NavigationId first = web->Navigate(server.url(u"/a"_s).toString());
    QCOMPARE(first, base + 1);
    QVERIFY(web->Busy());
    QVERIFY(reports.lines.isEmpty()); // nothing from inside Navigate
    QTRY_COMPARE_WITH_TIMEOUT(reports.completions, 1, 60'000);
    QCOMPARE(reports.lines, (QStringList{u"begin 1"_s, u"complete 1 busy 0"_s}));
    QCOMPARE(web->documentNavigation(), first);
    QCOMPARE(web->LocationURL(), server.url(u"/a"_s).toString());
    QCOMPARE(web->documentTitle(), u"A"_s);
    QCOMPARE(rows(*web), QStringList{u"甲<|>"_s + server.url(u"/soft/a.htm"_s).toString()});

    // The blank page is a page like any other, with no links.
    QVERIFY(load(*web, u"about:blank"_s, reports));
    QCOMPARE(reports.lines.mid(2), (QStringList{u"begin 2"_s, u"complete 2 busy 0"_s}));
    QCOMPARE(web->linkCount(), 0);
    QVERIFY_THROWS_EXCEPTION(BrowserError, web->href(0));
}

void TestBrowserContract::abandonedNavigation_data()
{
    QTest::addColumn<QString>("kind");
    addBrowserRows();
}

void TestBrowserContract::abandonedNavigation()
{
    TAKE_BROWSER(web);
    LocalHttpServer server;
    QVERIFY(server.listen());
    HttpResponse held = HttpResponse::html("<a href=\"/soft/held.htm\">held</a>");
    held.hold = true;
    server.route("/held", held);
    server.route("/next", HttpResponse::html("<a href=\"/soft/next.htm\">next</a>"));
    const NavigationId base = web->documentNavigation();
    Reports reports(*web, base);

    web->Navigate(server.url(u"/held"_s).toString());
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 60'000);
    web->Navigate(server.url(u"/next"_s).toString());
    QTRY_COMPARE_WITH_TIMEOUT(reports.completions, 2, 60'000);
    server.releaseHeld();
    // The abandoned one completes before the next begins, and its document never shows.
    QCOMPARE(reports.lines, (QStringList{u"begin 1"_s, u"complete 1 busy 1"_s, u"begin 2"_s, u"complete 2 busy 0"_s}));
    QCOMPARE(web->documentNavigation(), base + 2);
    QCOMPARE(rows(*web), QStringList{u"next<|>"_s + server.url(u"/soft/next.htm"_s).toString()});
}

void TestBrowserContract::failureKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<int>("failure"); // NavigateFailure::Kind, or -1 for any
    QTest::addColumn<int>("status");

    using Kind = NavigateFailure::Kind;
    const QByteArray page = "<!DOCTYPE html><title>t</title><a href=\"/soft/fault.htm\">坏页</a>";
    const QByteArray html = "text/html; charset=utf-8";
    HttpResponse notFound = HttpResponse::html(page);
    notFound.status = 404;
    HttpResponse serverError = HttpResponse::html(page);
    serverError.status = 500;
    HttpResponse download = HttpResponse::html("x", "application/octet-stream");
    download.addHeader("Content-Disposition", "attachment; filename=x.bin");
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(4096, '\0');

    struct Row
    {
        const char* name;
        QString path;
        HttpResponse response;
        Kind failure;
        int status;
    };
    const Row table[] = {
        {"refused", u"{closed}"_s, HttpResponse(), Kind::Refused, 0},
        {"404", u"/fault"_s, notFound, Kind::HttpStatus, 404},
        {"500", u"/fault"_s, serverError, Kind::HttpStatus, 500},
        {"redirect loop", u"/fault"_s, HttpResponse::redirect("/fault"), Kind::TooManyRedirects, 0},
        {"image", u"/fault"_s, HttpResponse::html(png, "image/png"), Kind::NotWebPage, 0},
        {"download", u"/fault"_s, download, Kind::NotWebPage, 0},
        {"50 MB body", u"/fault"_s,
         HttpResponse::streamed({{"Content-Type", html}}, 50'000'000, page, "<p>filler</p>\n"), Kind::TooLarge, 0},
        {"50 MB body, length declared", u"/fault"_s,
         HttpResponse::streamed({{"Content-Type", html}}, 50'000'000, page, "<p>filler</p>\n", true), Kind::TooLarge,
         0},
        // The light browser's decoder gives up on the ratio before the size cap is reached.
        {"gzip bomb", u"/fault"_s, HttpResponse::gzipped(html, page, 64 * 1024 * 1024), Kind(-1), 0},
        {"stall", u"/fault"_s, HttpResponse::stalled(), Kind::Timeout, 0},
        {"reset in the body", u"/fault"_s, HttpResponse::resetMidBody({{"Content-Type", html}}, 100'000, page),
         Kind(-1), 0},
        {"not http", u"ftp://127.0.0.1/x"_s, HttpResponse(), Kind::NotWebPage, 0},
    };
    for (const Row& row : table)
        for (const QString& kind : {u"light"_s, u"chromium"_s})
            QTest::newRow(qPrintable(QString::fromUtf8(row.name) + u", "_s + kind))
                << kind << row.path << row.response << int(row.failure) << row.status;
}

void TestBrowserContract::failureKinds()
{
    TAKE_BROWSER(web);
    QFETCH(QString, path);
    QFETCH(HttpResponse, response);
    QFETCH(int, failure);
    QFETCH(int, status);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/fault", response);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString closedAddress = u"http://127.0.0.1:%1/fault"_s.arg(closed.serverPort());
    closed.close();
    QString address = path.startsWith(u'/') ? server.url(path).toString() : path;
    address.replace(u"{closed}"_s, closedAddress);

    const bool stall = response.stall;
    if (auto* light = qobject_cast<NetworkBrowser*>(web))
        light->setTransferTimeout(stall ? 300ms : NetworkBrowser::defaultTransferTimeout);
    if (auto* chromium = qobject_cast<ChromiumBrowser*>(web))
        chromium->setTransferTimeout(stall ? 1000ms : ChromiumBrowser::defaultTransferTimeout);

    Reports reports(*web, web->documentNavigation());
    QVERIFY(load(*web, address, reports));
    QCOMPARE(reports.lines.size(), 3);
    QCOMPARE(reports.lines.at(1), u"error 1"_s);
    if (failure >= 0)
        QCOMPARE(int(reports.failures.at(0).kind), failure);
    QCOMPARE(reports.failures.at(0).httpStatus, status);
    // A failed load leaves a document with no links.
    QCOMPARE(web->linkCount(), 0);
}

void TestBrowserContract::certificateNotTrusted_data()
{
    QTest::addColumn<QString>("kind");
    addBrowserRows();
}

void TestBrowserContract::certificateNotTrusted()
{
    TAKE_BROWSER(web);
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/", HttpResponse::html("<a href=\"/soft/a.htm\">a</a>"));
    // A certificate nobody trusts: never accepted.
    LocalTlsProxy proxy(server.port(), QStringLiteral(KESTROVA_TEST_DATA "/browser/untrusted-test.crt"),
                        QStringLiteral(KESTROVA_TEST_DATA "/browser/untrusted-test.key"));
    QVERIFY(proxy.listen());
    Reports reports(*web, web->documentNavigation());
    QVERIFY(load(*web, u"https://127.0.0.1:%1/"_s.arg(proxy.port()), reports));
    QCOMPARE(reports.failures.size(), 1);
    QVERIFY2(reports.failures.at(0).kind == NavigateFailure::Kind::Certificate,
             qPrintable(reports.failures.at(0).detail));
}

void TestBrowserContract::sameRows_data()
{
    QTest::addColumn<QString>("page");
    for (const char* page :
         {"browser/serp.html", "browser/innertext.html", "browser/misnested.html", "browser/addresses.html",
          "browser/base.html", "browser/gbk.html", "search/bing/results.html", "search/bing/pager-page2.html"})
        QTest::newRow(page) << QString::fromUtf8(page);
}

void TestBrowserContract::sameRows()
{
    if (!m_chromium)
        QSKIP(qPrintable(m_chromiumUnusable));
    QFETCH(QString, page);
    LocalHttpServer server;
    QVERIFY(server.listen());
    const QByteArray type = page.contains(u"gbk"_s) ? "text/html" : "text/html; charset=utf-8";
    server.route("/page", HttpResponse::html(fixture(page), type));
    const QString address = server.url(u"/page?q=%E4%B8%AD"_s).toString();

    Reports lightReports(*m_light, m_light->documentNavigation());
    QVERIFY(load(*m_light, address, lightReports));
    Reports chromiumReports(*m_chromium, m_chromium->documentNavigation());
    QVERIFY(load(*m_chromium, address, chromiumReports));
    QCOMPARE(chromiumReports.failures.size(), 0);
    QVERIFY(m_light->linkCount() > 0);
    QCOMPARE(rows(*m_chromium), rows(*m_light));
    QCOMPARE(m_chromium->documentTitle(), m_light->documentTitle());
    QCOMPARE(m_chromium->LocationURL(), m_light->LocationURL());
}

void TestBrowserContract::redirectChain_data()
{
    QTest::addColumn<QString>("kind");
    addBrowserRows();
}

void TestBrowserContract::redirectChain()
{
    TAKE_BROWSER(web);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/one", HttpResponse::redirect("/two?x=1"));
    server.route("/two", HttpResponse::redirect("/dir/page", 301));
    server.route("/dir/page", HttpResponse::html("<a href=\"soft/r.htm\">相对</a>"));
    Reports reports(*web, web->documentNavigation());
    QVERIFY(load(*web, server.url(u"/one"_s).toString(), reports));
    QCOMPARE(reports.failures.size(), 0);
    QCOMPARE(web->LocationURL(), server.url(u"/dir/page"_s).toString());
    // Links resolve against where the chain ended.
    QCOMPARE(rows(*web), QStringList{u"相对<|>"_s + server.url(u"/dir/soft/r.htm"_s).toString()});
    QCOMPARE(server.requestCount("/dir/page"), 1);
}

QTEST_GUILESS_MAIN(TestBrowserContract)
#include "tst_browsercontract.moc"
