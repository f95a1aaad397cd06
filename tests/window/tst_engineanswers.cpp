/*
 * Runs the form with the real NetworkBrowser against a local https engine and checks what panel 0
 * says, how many requests were made and whether the button that opens the search in the desktop's
 * browser is offered. Each data row names the saved pages to serve as the first and second result
 * page. A recording desktop stands in for the real one, so a test can read which addresses were
 * handed over. The page timer is moved by hand, and only once the browser has finished loading.
 */
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "window/Unit1.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// What the window says and offers when the engine answers with something other than results, the pages
// served from this machine through the real browser.
class TestEngineAnswers : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void offerOpensNothingBeforeASearch();
};

namespace {

// A file that cannot be opened gives an empty array, which would then be served as an empty page.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/bing/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestEngineAnswers::answers_data()
{
    // The first page is served when the request carries no "first" value.
    QTest::addColumn<QString>("firstPage");
    QTest::addColumn<QString>("secondPage"); // served for first=11; first=21 serves pager-new.html
    QTest::addColumn<QString>("text");       // panel 0 at the end of the run
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("requests");

    // Where the run stops at page 1 no second page is named, since none is asked for: one request
    // in all.
    QTest::newRow("challenge") << u"challenge.html"_s << QString() << u"搜索引擎要求验证"_s << true << 1;
    QTest::newRow("captcha form") << u"challenge-form.html"_s << QString() << u"搜索引擎要求验证"_s << true << 1;
    QTest::newRow("empty skeleton") << u"skeleton.html"_s << QString() << u"搜索引擎没有返回结果页"_s << true << 1;
    QTest::newRow("no results") << u"noresults.html"_s << QString() << u"查询完毕..."_s << false << 1;
    // Pages 1 to 3: the pager's "2" and "下一页" ask for page 2 once.
    QTest::newRow("every page served") << u"results.html"_s << u"pager-page2.html"_s << u"查询完毕..."_s << false << 3;
    // Two requests: page 1, then first=11, whose answer brings nothing new, so first=21 is never
    // asked for.
    QTest::newRow("page 1 served for first=11")
        << u"results.html"_s << u"results.html"_s << u"搜索引擎未提供更多页面"_s << false << 2;
    QTest::newRow("pager page repeating every address, no counter")
        << u"results.html"_s << u"pager-repeat.html"_s << u"搜索引擎未提供更多页面"_s << false << 2;
    QTest::newRow("challenge on a pager page")
        << u"results.html"_s << u"challenge.html"_s << u"搜索引擎要求验证"_s << true << 2;
}

void TestEngineAnswers::answers()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QString, firstPage);
    QFETCH(QString, secondPage);
    QFETCH(QString, text);
    QFETCH(bool, offered);
    QFETCH(int, requests);

    LocalEngine engine;
    QVERIFY(engine.listen(true));
    LocalHttpServer& server = engine.server;
    // The handler refers to the row's strings, which are declared before the engine and so outlive
    // it. A missing "first" reads as 0 and picks firstPage, 11 picks secondPage, and any other
    // value, such as 21, gets pager-new.html.
    server.route("/search", [&](const HttpRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        const int first = query.queryItemValue(u"first"_s).toInt();
        return HttpResponse::html(fixture(first == 0 ? firstPage : first == 11 ? secondPage : u"pager-new.html"_s));
    });

    // Browser, desktop and timer all move into the form; the references taken beforehand are how
    // the test still reaches them, for as long as the form lives.
    auto browser = std::make_unique<NetworkBrowser>();
    NetworkBrowser& network = *browser;
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& recorded = *desktop;
    auto timer = std::make_unique<ManualPageTimer>();
    ManualPageTimer& clock = *timer;
    TForm1 form(std::move(browser), std::move(desktop), std::move(timer));
    form.setSearchHost(engine.host());
    form.show();
    // Attached before the search starts, so the first load cannot finish unseen.
    QSignalSpy completed(&network, &WebBrowser::DownloadComplete);
    auto* panel = control<QLabel>(form, "StatusBar1Panel0");
    auto* offer = control<QPushButton>(form, "Button_OpenInBrowser");
    auto* search = control<QPushButton>(form, "Button_Search1");

    control<QComboBox>(form, "ComboBox_Search")->setEditText(u"kestrova 下载"_s);
    form.Button_Search1Click();
    // Ticks come until the run ends; each page is in before the next tick.
    for (int tick = 0; tick < 8 && !search->isEnabled(); ++tick) {
        // The browser is also idle before its first load has begun, so idleness alone is not
        // enough; the spy rules that moment out. It is never cleared, so from the second round on
        // Busy() alone decides.
        QTRY_VERIFY_WITH_TIMEOUT(!network.Busy() && !completed.isEmpty(), 30000);
        clock.advance(3000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!network.Busy(), 30000); // the blank page
    QVERIFY(search->isEnabled());
    QCOMPARE(panel->text(), text);
    // Tells apart runs that end with the same words: "every page served" takes 3 requests, "no
    // results" only 1.
    QCOMPARE(server.requestCount(), requests);
    QCOMPARE(offer->isVisible(), offered);
    if (!offered)
        return;
    // The way out is reachable by keyboard, and hands the desktop exactly this search.
    QVERIFY(offer->focusPolicy() & Qt::TabFocus);
    // Focus first, because Space presses the button only when the key reaches it.
    offer->setFocus();
    QTest::keyClick(offer, Qt::Key_Space);
    // The query is the typed text as percent-encoded UTF-8: %6B is "k", %20 the space, %E4%B8%8B
    // the first Chinese character. arg() fills the lowest-numbered marker, so %1 takes the port
    // and escapes such as %65 stay as they are.
    QCOMPARE(recorded.opened,
             QList<QUrl>{QUrl(u"https://127.0.0.1:%1/search?q=%6B%65%73%74%72%6F%76%61%20%E4%B8%8B%E8%BD%BD"_s.arg(
                 engine.proxy->port()))});
    // A new search withdraws the offer.
    form.Button_Search1Click();
    // Checked with no wait after the click: the offer goes when the new search starts, not when it
    // ends.
    QVERIFY(!offer->isVisible());
}

void TestEngineAnswers::offerOpensNothingBeforeASearch()
{
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& recorded = *desktop;
    TForm1 form(std::make_unique<FakeBrowser>(), std::move(desktop));
    // Called directly, as the button is hidden and a user could not press it. With no search made
    // there is no address, so the desktop must get neither a page to open nor an error to show.
    form.Button_OpenInBrowserClick();
    QVERIFY(recorded.opened.isEmpty());
    QVERIFY(recorded.errors.isEmpty());
    QVERIFY(!control<QPushButton>(form, "Button_OpenInBrowser")->isVisible());
}

QTEST_MAIN(TestEngineAnswers)
#include "tst_engineanswers.moc"
