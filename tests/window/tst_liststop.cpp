// Stopping a run through the real window, the network browser and an engine on this machine: the pages the
// engine holds back decide when anything arrives, so nothing depends on how fast the machine is.
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"
#include "window/Unit1.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr int resultPages = 5;

// A result page shaped as the engine's: two results of its own, each titled in a heading; the first page
// also links the four pages after it.
QByteArray resultPage(int page)
{
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>kestrova</title></head><body>"
                      "<ol id=\"b_results\">";
    for (int n = 1; n <= 2; ++n)
        html += "<li class=\"b_algo\"><h2><a href=\"https://soft" + QByteArray::number(page) + ".example/soft/" +
                QByteArray::number(page * 100 + n) + ".htm\">Kestrova page " + QByteArray::number(page) + " result " +
                QByteArray::number(n) + "</a></h2></li>";
    html += "</ol>";
    if (page == 1) {
        html += "<ul>";
        for (int next = 2; next <= resultPages; ++next)
            html += "<li class=\"b_pag\"><a href=\"/search?q=kestrova&amp;first=" +
                    QByteArray::number((next - 1) * 10 + 1) + "\">" + QByteArray::number(next) + "</a></li>";
        html += "</ul>";
    }
    return html + "</body></html>";
}

int pageAsked(const HttpRequest& request)
{
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    return query.queryItemValue(u"first"_s).toInt() / 10 + 1;
}

} // namespace

class TestListStop : public QObject
{
    Q_OBJECT
private slots:
    void stopARun_data();
    void stopARun();
};

void TestListStop::stopARun_data()
{
    QTest::addColumn<int>("heldPage");     // the page the engine holds back, under way when the stop comes
    QTest::addColumn<bool>("escape");      // Escape instead of the button
    QTest::addColumn<QStringList>("rows"); // the rows that stand
    const QStringList page1{u"Kestrova page 1 result 1<|>https://soft1.example/soft/101.htm"_s,
                            u"Kestrova page 1 result 2<|>https://soft1.example/soft/102.htm"_s};
    QTest::newRow("during page 2, the button") << 2 << false << page1;
    QTest::newRow("during page 2, Escape") << 2 << true << page1;
    QTest::newRow("before the first page is in, the button") << 1 << false << QStringList();
    QTest::newRow("before the first page is in, Escape") << 1 << true << QStringList();
}

void TestListStop::stopARun()
{
    QFETCH(int, heldPage);
    QFETCH(bool, escape);
    QFETCH(QStringList, rows);

    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    LocalEngine engine;
    QVERIFY(engine.listen(true));
    engine.server.route("/search", [heldPage](const HttpRequest& request) {
        const int page = pageAsked(request);
        HttpResponse response = HttpResponse::html(resultPage(page));
        response.hold = page == heldPage;
        return response;
    });

    auto timer = std::make_unique<ManualPageTimer>();
    ManualPageTimer& clock = *timer;
    TForm1 form(std::make_unique<NetworkBrowser>(), std::make_unique<RecordingDesktop>(), std::move(timer));
    form.setSearchHost(engine.host());
    QAbstractItemModelTester tester(&form.session().results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto* list = control<QListView>(form, "ListBox_Title");
    QAbstractItemModelTester shownTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto* search = control<QPushButton>(form, "Button_Search1");
    auto* stop = control<QPushButton>(form, "Button_Stop");
    auto* panel = control<QLabel>(form, "StatusBar1Panel0");
    const SearchRun& run = form.session().run();
    QVERIFY(!stop->isEnabled());
    control<QComboBox>(form, "ComboBox_Search")->setEditText(u"kestrova"_s);
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(stop->isEnabled());
    if (heldPage == 2) {
        // Page 1 comes in and is walked; the next tick sends the browser to page 2, which the engine holds.
        // The timer is armed once the walk of page 1 is over.
        QTRY_VERIFY_WITH_TIMEOUT(clock.remaining() >= 0, 30'000);
        QCOMPARE(form.session().results().lines(), rows);
        clock.advance(clock.remaining());
    }
    QTRY_COMPARE_WITH_TIMEOUT(engine.server.heldCount(), 1, 30'000);
    QCOMPARE(engine.server.requestCount("/search"), heldPage);
    QVERIFY(stop->isEnabled());
    QVERIFY(!search->isEnabled());

    if (escape)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
    else
        QTest::mouseClick(stop, Qt::LeftButton);

    // At once: said, the buttons swapped, the rows found standing, the progress gone.
    const int loaded = heldPage - 1;
    QCOMPARE(panel->text(), u"已停止"_s);
    QCOMPARE(panel->toolTip(), u"已载入 %1 页"_s.arg(loaded));
    QVERIFY(search->isEnabled());
    QVERIFY(!stop->isEnabled());
    QVERIFY(!control<QProgressBar>(form, "StatusBar1Progress")->isVisible());
    QCOMPARE(form.session().results().lines(), rows);
    QCOMPARE(run.phase(), SearchRun::Phase::Ended);
    QCOMPARE(run.pages().size(), heldPage);
    QCOMPARE(run.pages().last().state, PageRecord::State::Abandoned);

    // The held page is let go and the clock runs on past every page the run had queued: no page is asked
    // for again, nothing more is listed, and the status stays.
    engine.server.releaseHeld();
    for (int tick = 0; tick < resultPages + 1; ++tick) {
        clock.advance(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.session().browser().Busy(), 30'000);
    }
    QCOMPARE(run.pages().size(), heldPage);
    QCOMPARE(engine.server.requestCount("/search"), heldPage);
    QCOMPARE(form.session().results().lines(), rows);
    QCOMPARE(list->model()->rowCount(), rows.size());
    QCOMPARE(panel->text(), u"已停止"_s);
    QCOMPARE(form.session().status().tally(), u"共[%1个资源]"_s.arg(rows.size()));
    QVERIFY(search->isEnabled());
    QVERIFY(!stop->isEnabled());
    // Escape with nothing under way does nothing.
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(panel->text(), u"已停止"_s);
}

QTEST_MAIN(TestListStop)
#include "tst_liststop.moc"
