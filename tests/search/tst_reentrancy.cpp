/*
 * Drives a search session by hand and checks what it lists and loads when something intrudes on
 * it. The tests give pages to a fake browser by address, start a search, finish navigations
 * themselves and advance a manual timer to go on to the next queued page. Finishing a navigation
 * walks that page's links and calls the event pump on the way, and that is where a tick, a
 * repeated completion, a new search or the end of the session is injected. One test instead starts
 * the new search between walks, while a page is still loading.
 */
#include "SearchHarness.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// Handlers that run inside a walk, through the event pump between two links.
class TestReentrancy : public QObject
{
    Q_OBJECT
private slots:
    void intrusionDuringWalk_data();
    void intrusionDuringWalk();
    void sessionDestroyedDuringWalk();
    void newSearchWhileAPageLoads();
};

namespace {

QList<FakeLink> softLinks(std::initializer_list<int> numbers)
{
    QList<FakeLink> links;
    for (int number : numbers)
        links.append(softLink(number));
    return links;
}

} // namespace

void TestReentrancy::intrusionDuringWalk_data()
{
    QTest::addColumn<int>("pagers");
    QTest::addColumn<QString>("intrusion");
    QTest::addColumn<QList<int>>("laterPage");
    QTest::addColumn<QStringList>("listed");
    // Every address the browser was sent to, in order, including one whose page has not completed.
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("searchEnabled");

    const QString first = searchAddress(u"q"_s);
    const QString page2 = pagerLink(11).href;
    const QString page3 = pagerLink(21).href;
    // The table and the handler must agree on this address: the new search's page is registered
    // under the same one.
    const QString other = searchAddress(u"new"_s);

    // Page 2 holds articles 10-14; the walk is interrupted after its second link. A tick is held until the
    // walk is over, and its step runs then.
    QTest::newRow("tick inside the walk: the walk finishes the page, then page 3 goes")
        << 2 << u"tick"_s << QList<int>{20} << entriesOf({1, 10, 11, 12, 13, 14}) << QStringList{first, page2, page3}
        << true << false;
    // With one pager nothing is queued after page 2, so the held tick ends the run at the blank
    // page and search is enabled again.
    QTest::newRow("tick that ends the run: the walk finishes the page first")
        << 1 << u"tick"_s << QList<int>{} << entriesOf({1, 10, 11, 12, 13, 14})
        << QStringList{first, page2, blankPage()} << false << true;
    QTest::newRow("the same page completes again inside its walk")
        << 2 << u"complete again"_s << QList<int>{} << entriesOf({1, 10, 11, 12, 13, 14}) << QStringList{first, page2}
        << true << false;
    // Starting a search empties the list, so articles 1, 10 and 11 go and only 30 remains.
    QTest::newRow("new search, its page still loading: the old page's rest is not walked")
        << 2 << u"search"_s << QList<int>{} << entriesOf({30}) << QStringList{first, page2, other} << true << false;
    QTest::newRow("new search whose page completes inside the walk")
        << 2 << u"search completes"_s << QList<int>{} << entriesOf({30}) << QStringList{first, page2, other} << true
        << false;
}

void TestReentrancy::intrusionDuringWalk()
{
    QFETCH(int, pagers);
    QFETCH(QString, intrusion);
    QFETCH(QList<int>, laterPage);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, loaded);
    QFETCH(bool, armed);
    QFETCH(bool, searchEnabled);

    SearchHarness h;
    QList<FakeLink> firstPage{pagerLink(11), softLink(1)};
    // The second pager leaves page 3 queued while page 2 is walked; without it page 2 is the last.
    if (pagers == 2)
        firstPage.insert(1, pagerLink(21));
    h.browser.setPage(pagerLink(11).href, softLinks({10, 11, 12, 13, 14}));
    // softLinks() takes only a braced list, so the row's QList is converted here. Article 20 is
    // never expected in the list: it would show up if the tick navigated inside the walk.
    QList<FakeLink> page3;
    for (int number : laterPage)
        page3.append(softLink(number));
    h.browser.setPage(pagerLink(21).href, page3);
    h.browser.setPage(searchAddress(u"new"_s), softLinks({30}));
    h.searchAndLoad(u"q"_s, firstPage);
    h.timer.advance(3000); // loads page 2

    bool intruded = false;
    h.onPump = [&](int) {
        if (intruded || h.pumps != 2)
            return;
        // Set before the intrusion acts, so that a pump reached from within it returns at once.
        intruded = true;
        if (intrusion == u"tick") {
            h.timer.advance(3000);
            if (h.browser.pendingNavigation() != 0) // had the browser been sent away
                h.browser.finishNavigation();
        } else if (intrusion == u"complete again") {
            h.browser.reportComplete();
        } else {
            h.session.setSearchEnabled(true);
            h.session.startSearch(u"new"_s);
            if (intrusion == u"search completes")
                h.browser.finishNavigation();
        }
    };
    // Restarted so that a count of 2 means the second link of page 2, whatever earlier pages
    // pumped.
    h.pumps = 0;
    h.browser.finishNavigation();
    // The "complete again" row expects the same as an undisturbed walk, so it would pass even if
    // the handler had never run.
    QVERIFY(intruded);

    if (intrusion == u"search") {
        QVERIFY(!h.timer.isEnabled()); // busy with the new page: nothing armed it yet
        h.browser.finishNavigation();
    }
    QCOMPARE(h.results.lines(), listed);
    QCOMPARE(h.browser.navigations(), loaded);
    QCOMPARE(h.timer.isEnabled(), armed);
    QCOMPARE(h.run.searchEnabled(), searchEnabled);
    QCOMPARE(h.status.activity(), done());
    QVERIFY(h.errors.isEmpty());
    if (!armed) {
        // Twenty times the 3000 step used above: a run that has ended must not navigate again.
        h.timer.advance(60000);
        QCOMPARE(h.browser.navigations(), loaded);
    }
}

void TestReentrancy::newSearchWhileAPageLoads()
{
    SearchHarness h;
    h.searchAndLoad(u"q"_s, {pagerLink(11), softLink(1)});
    h.timer.advance(3000); // page 2 starts loading and never arrives
    QVERIFY(h.browser.Busy());
    h.browser.setPage(searchAddress(u"new"_s), {softLink(30), pagerLink(51)});
    h.session.setSearchEnabled(true);
    h.session.startSearch(u"new"_s);
    // The browser reports the abandoned page while the old first page is still its document.
    QCoreApplication::processEvents();
    QVERIFY(h.results.lines().isEmpty());
    QVERIFY(h.pageQueue.lines().isEmpty());
    QVERIFY(!h.timer.isEnabled());
    QCOMPARE(h.status.activity(), searching());

    h.browser.finishNavigation();
    QCOMPARE(h.results.lines(), entriesOf({30}));
    QCOMPARE(h.pageQueue.lines(), QStringList{pagerLink(51).href});
    h.timer.advance(3000);
    h.browser.finishNavigation();
    h.timer.advance(3000);
    // Page 2 of the old search appears once and the run ends after page 51, so nothing of the old
    // queue was carried over.
    QCOMPARE(h.browser.navigations(), (QStringList{searchAddress(u"q"_s), pagerLink(11).href, searchAddress(u"new"_s),
                                                   pagerLink(51).href, blankPage()}));
    QVERIFY(h.errors.isEmpty());
}

void TestReentrancy::sessionDestroyedDuringWalk()
{
    // The window may close while a page is walked: the session goes with its browser, and the walk stops.
    auto session =
        std::make_unique<SearchSession>(std::make_unique<FakeBrowser>(), std::make_unique<ManualPageTimer>());
    // The session owns the browser, so this reference dangles once the pump resets the session; it
    // must not be used after finishNavigation().
    auto& browser = static_cast<FakeBrowser&>(session->browser());
    QStringList errors;
    connect(session.get(), &SearchSession::errorReported, this, [&](const QString& message) { errors << message; });
    int rows = 0;
    // first and last are inclusive, so a single row inserted at 0 counts as 0 - 0 + 1 = 1.
    connect(&session->results(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { rows += last - first + 1; });
    int pumps = 0;
    session->run().setEventPump([&] {
        if (++pumps == 2)
            session.reset();
    });
    browser.setPage(searchAddress(u"q"_s), softLinks({1, 2, 3, 4}));
    session->startSearch(u"q"_s);
    browser.finishNavigation();
    QVERIFY(!session);
    QCOMPARE(pumps, 2);
    // Two of the four links were listed before the session went; a walk that carried on would
    // raise this count or the pump count.
    QCOMPARE(rows, 2);
    QVERIFY(errors.isEmpty());
}

// No GUI is needed with a fake browser and timer, but processEvents() still needs the core
// application made here.
QTEST_GUILESS_MAIN(TestReentrancy)
#include "tst_reentrancy.moc"
