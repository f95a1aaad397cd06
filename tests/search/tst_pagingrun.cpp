#include "SearchHarness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

class TestPagingRun : public QObject
{
    Q_OBJECT
private slots:
    void searchStartResetsInOrder();
    void searchThatCannotStartIsSilent();
    void fourPagerLinksGiveFourTicksThenEnd();
    void pageWithoutPagerLinksEndsOnFirstTick();
    void periodCountsFromFirstIdleCompletion_data();
    void periodCountsFromFirstIdleCompletion();
    void speedChangeTakesEffectAtNextIdleCompletion_data();
    void speedChangeTakesEffectAtNextIdleCompletion();
    void busyCompletionChangesNothing();
    void laterPagesQueueNoPagerLinks();
    void failedPageNavigationKeepsQueueHead();
    void newSearchDisarmsTheTimer();
    void endedRunStaysQuiet();
    void failingBusyReadIsReported();
    void unboundRunHearsNothing();
    void progressThroughARun();
    void progressStartsAfreshWithEverySearch();
};

void TestPagingRun::searchStartResetsInOrder()
{
    SearchHarness h;
    h.searchAndLoad(u"a"_s, {pagerLink(11), softLink(1)});
    h.timer.advance(3000); // paging: second search on
    QVERIFY(h.run.secondSearch());
    h.pageQueue.append(pagerLink(21).href);
    h.status.setActivity(done());
    h.run.setSearchEnabled(true);

    QStringList log;
    connect(&h.run, &SearchRun::searchEnabledChanged, this, [&](bool on) { log << u"enabled %1"_s.arg(on); });
    connect(&h.status, &StatusLine::activityChanged, this, [&](const QString& text) { log << text; });
    connect(&h.pageQueue, &QAbstractItemModel::modelReset, this, [&] { log << u"queue cleared"_s; });
    connect(&h.results, &QAbstractItemModel::modelReset, this, [&] { log << u"results cleared"_s; });
    connect(&h.browser, &WebBrowser::DownloadBegin, this, [&] { log << h.browser.pendingAddress(); });

    h.run.startSearch(u"a中 b"_s);

    QCOMPARE(log, (QStringList{u"enabled 0"_s, searching(), u"queue cleared"_s, u"results cleared"_s,
                               u"https://cn.bing.com/search?q=%61%E4%B8%AD%20%62"_s}));
    QVERIFY(!h.run.secondSearch());
    QVERIFY(!h.run.searchEnabled());
    QCOMPARE(h.pageQueue.count(), 0);
    QCOMPARE(h.results.count(), 0);
}

void TestPagingRun::searchThatCannotStartIsSilent()
{
    SearchHarness h;
    h.status.setTally(u"共[0个资源]"_s);
    h.browser.setNavigateFails(true);
    h.run.startSearch(QString());
    QVERIFY(h.errors.isEmpty());
    QVERIFY(h.browser.navigations().isEmpty());
    QVERIFY(!h.run.searchEnabled());
    QCOMPARE(h.status.activity(), searching());
    h.timer.advance(60000);
    QVERIFY(h.tickTimes.isEmpty());
    h.run.setSearchEnabled(true); // editing the query
    QVERIFY(h.run.searchEnabled());
}

void TestPagingRun::fourPagerLinksGiveFourTicksThenEnd()
{
    SearchHarness h;
    const QList<FakeLink> pagers{pagerLink(11), pagerLink(21), pagerLink(31), pagerLink(11, u"PORE"_s)};
    for (int page = 0; page < pagers.size(); ++page)
        h.browser.setPage(pagers[page].href, {softLink(100 + page), pagerLink(41 + 10 * page)});
    h.searchAndLoad(u"a"_s, {softLink(1), pagers[0], pagers[1], pagers[2], pagers[3]});
    QCOMPARE(h.status.activity(), done());

    qint64 sinceBeat = 0;
    for (int tick = 0; tick < 4; ++tick) {
        h.timer.advance(2999 - sinceBeat);
        QCOMPARE(h.browser.navigations().size(), tick + 1);
        h.timer.advance(1);
        QCOMPARE(h.browser.navigations().size(), tick + 2);
        QCOMPARE(h.browser.navigations().last(), pagers[tick].href);
        QCOMPARE(h.pageQueue.count(), 3 - tick);
        QCOMPARE(h.status.activity(), searching());
        QVERIFY(!h.run.searchEnabled());
        h.timer.advance(700);
        h.browser.finishNavigation();
        QCOMPARE(h.status.activity(), done()); // same speed: the beat is not restarted
        sinceBeat = 700;
    }
    QCOMPARE(h.tickTimes, (QList<qint64>{3000, 6000, 9000, 12000}));

    h.timer.advance(3000 - sinceBeat);
    QCOMPARE(h.tickTimes.last(), 15000);
    QCOMPARE(h.browser.navigations().last(), blankPage());
    QCOMPARE(h.browser.navigations().size(), 6);
    QCOMPARE(h.status.activity(), searching()); // the blank page's download began
    QVERIFY(h.run.searchEnabled());
    QVERIFY(!h.timer.isEnabled());
    QVERIFY(h.run.secondSearch());
    h.browser.finishNavigation();
    QCOMPARE(h.status.activity(), done());
    QCOMPARE(h.results.lines(), entriesOf({1, 100, 101, 102, 103}));
    QCOMPARE(h.status.tally(), tally(5));
}

void TestPagingRun::pageWithoutPagerLinksEndsOnFirstTick()
{
    SearchHarness h;
    h.searchAndLoad(u"a"_s, {softLink(1), softLink(2)});
    QSignalSpy enabled(&h.run, &SearchRun::searchEnabledChanged);
    h.timer.advance(3000);
    QCOMPARE(h.browser.navigations(), (QStringList{searchAddress(u"a"_s), blankPage()}));
    QCOMPARE(enabled.count(), 1);
    QVERIFY(h.run.searchEnabled());
    QVERIFY(!h.timer.isEnabled());
    QCOMPARE(h.results.count(), 2);
}

void TestPagingRun::periodCountsFromFirstIdleCompletion_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("period");

    QTest::newRow("极快") << u"极快"_s << 2000;
    QTest::newRow("中等") << u"中等"_s << 3000;
    QTest::newRow("很慢") << u"很慢"_s << 5000;
    QTest::newRow("unknown text keeps the 1000 ms default") << u"快"_s << 1000;
    QTest::newRow("exact text only") << u"很慢 "_s << 1000;
}

void TestPagingRun::periodCountsFromFirstIdleCompletion()
{
    QFETCH(QString, speed);
    QFETCH(int, period);

    SearchHarness h;
    h.speed = speed;
    h.browser.setPage(searchAddress(u"q"_s), {softLink(1), pagerLink(11), pagerLink(21)});
    h.run.startSearch(u"q"_s);
    h.timer.advance(400);
    h.browser.reportComplete(); // still busy: does not count
    QVERIFY(!h.timer.isEnabled());
    h.timer.advance(834);
    h.browser.finishNavigation(); // first idle completion at 1234 ms
    h.timer.advance(period - 1);
    QVERIFY(h.tickTimes.isEmpty());
    h.timer.advance(1);
    QCOMPARE(h.tickTimes, QList<qint64>{1234 + period});
    QCOMPARE(h.browser.navigations().last(), pagerLink(11).href);
    h.timer.advance(period);
    QCOMPARE(h.tickTimes, (QList<qint64>{1234 + period, 1234 + 2 * period}));
}

void TestPagingRun::speedChangeTakesEffectAtNextIdleCompletion_data()
{
    QTest::addColumn<QString>("newSpeed");
    QTest::addColumn<bool>("completion");
    QTest::addColumn<qint64>("firstTick");

    QTest::newRow("same speed keeps the beat") << u"中等"_s << true << qint64(3000);
    QTest::newRow("slower restarts at the completion") << u"很慢"_s << true << qint64(2500 + 5000);
    QTest::newRow("faster restarts at the completion") << u"极快"_s << true << qint64(2500 + 2000);
    QTest::newRow("no completion, no change yet") << u"很慢"_s << false << qint64(3000);
}

void TestPagingRun::speedChangeTakesEffectAtNextIdleCompletion()
{
    QFETCH(QString, newSpeed);
    QFETCH(bool, completion);
    QFETCH(qint64, firstTick);

    SearchHarness h;
    h.searchAndLoad(u"q"_s, {pagerLink(11), pagerLink(21)}); // armed at 0 with 3000 ms
    h.timer.advance(2000);
    h.speed = newSpeed;
    h.timer.advance(500);
    if (completion)
        h.browser.reportComplete();
    h.timer.advance(6000);
    QVERIFY(!h.tickTimes.isEmpty());
    QCOMPARE(h.tickTimes.first(), firstTick);
}

void TestPagingRun::busyCompletionChangesNothing()
{
    SearchHarness h;
    h.searchAndLoad(u"q"_s, {pagerLink(11), pagerLink(21)});
    h.timer.advance(3000); // loads page 2; the browser is busy
    QCOMPARE(h.status.activity(), searching());
    h.browser.setDocument({softLink(7)});
    h.speed = u"很慢"_s;
    h.timer.advance(1000);
    h.browser.reportComplete();
    QCOMPARE(h.results.lines(), entriesOf({7})); // the walk still runs
    QCOMPARE(h.status.activity(), searching());
    QCOMPARE(h.timer.interval(), 3000);
    QCOMPARE(h.timer.remaining(), 2000);

    // And before the first arming: no arming at all.
    SearchHarness first;
    first.run.startSearch(u"q"_s);
    first.browser.setDocument({pagerLink(11)});
    first.browser.reportComplete();
    QVERIFY(!first.timer.isEnabled());
    QCOMPARE(first.status.activity(), searching());
}

void TestPagingRun::laterPagesQueueNoPagerLinks()
{
    SearchHarness h;
    h.browser.setPage(pagerLink(11).href, {pagerLink(21), pagerLink(31), softLink(2), pagerLink(41)});
    h.searchAndLoad(u"q"_s, {pagerLink(11), softLink(1)});
    h.timer.advance(3000);
    h.browser.finishNavigation();
    QCOMPARE(h.pageQueue.count(), 0);
    QCOMPARE(h.results.lines(), entriesOf({1, 2}));
    h.timer.advance(3000); // the queue is empty: the run ends
    QCOMPARE(h.browser.navigations().last(), blankPage());
}

void TestPagingRun::failedPageNavigationKeepsQueueHead()
{
    SearchHarness h;
    h.searchAndLoad(u"q"_s, {pagerLink(11), pagerLink(21)});
    h.browser.setNavigateFails(true);
    h.timer.advance(3000);
    QVERIFY(h.run.secondSearch());
    QCOMPARE(h.pageQueue.lines(), (QStringList{pagerLink(11).href, pagerLink(21).href}));
    QVERIFY(h.errors.isEmpty());
    QVERIFY(h.timer.isEnabled());
    h.browser.setNavigateFails(false);
    h.timer.advance(3000);
    QCOMPARE(h.browser.navigations().last(), pagerLink(11).href);
    QCOMPARE(h.pageQueue.lines(), QStringList{pagerLink(21).href});
    h.browser.finishNavigation();

    // An empty queue whose blank page cannot load still ends the run.
    h.pageQueue.clear();
    h.browser.setNavigateFails(true);
    h.timer.advance(3000);
    QVERIFY(h.run.searchEnabled());
    QVERIFY(!h.timer.isEnabled());
    QCOMPARE(h.status.activity(), done());
}

// Mend: a timer left armed by the previous run must not tick into the new one before its first page is in.
void TestPagingRun::newSearchDisarmsTheTimer()
{
    SearchHarness h;
    h.searchAndLoad(u"old"_s, {pagerLink(11), pagerLink(21), softLink(1)});
    h.timer.advance(5000); // one tick at 3000, next due at 6000
    QCOMPARE(h.timer.remaining(), 1000);

    h.browser.setPage(searchAddress(u"new"_s), {pagerLink(11), softLink(2)});
    h.run.setSearchEnabled(true); // the query was edited
    h.run.startSearch(u"new"_s);
    QVERIFY(!h.timer.isEnabled());
    h.timer.advance(10000); // the new first page is slow to come in
    QCOMPARE(h.tickTimes, QList<qint64>{3000});
    QCOMPARE(h.browser.navigations().last(), searchAddress(u"new"_s));
    QVERIFY(!h.run.searchEnabled());

    h.browser.finishNavigation(); // at 15000: a full period from here
    QCOMPARE(h.results.lines(), entriesOf({2}));
    QCOMPARE(h.pageQueue.lines(), QStringList{pagerLink(11).href});
    h.timer.advance(3000);
    QCOMPARE(h.tickTimes, (QList<qint64>{3000, 18000}));
    QCOMPARE(h.browser.navigations().last(), pagerLink(11).href);
}

// Mend: the blank page that closes a run must not re-arm the timer and reload itself once per period.
void TestPagingRun::endedRunStaysQuiet()
{
    SearchHarness h;
    h.searchAndLoad(u"q"_s, {softLink(1)});
    h.timer.advance(3000);
    QCOMPARE(h.browser.navigations().last(), blankPage());
    QSignalSpy activity(&h.status, &StatusLine::activityChanged);
    h.browser.finishNavigation();
    h.browser.reportComplete(); // a second report of the same blank page
    QCOMPARE(h.status.activity(), done());
    QVERIFY(!h.timer.isEnabled());
    h.timer.advance(60000);
    QCOMPARE(h.tickTimes, QList<qint64>{3000});
    QCOMPARE(h.browser.navigations().size(), 2);
    QCOMPARE(activity.count(), 1);
    QVERIFY(h.run.searchEnabled());
    QCOMPARE(h.results.lines(), entriesOf({1}));
    QCOMPARE(h.status.tally(), tally(1));

    // The next search runs as usual.
    h.searchAndLoad(u"r"_s, {pagerLink(11), softLink(2)});
    QVERIFY(h.timer.isEnabled());
    h.timer.advance(3000);
    QCOMPARE(h.browser.navigations().last(), pagerLink(11).href);
}

void TestPagingRun::failingBusyReadIsReported()
{
    SearchHarness h;
    h.browser.setPage(searchAddress(u"q"_s), {softLink(1), pagerLink(11)});
    h.run.startSearch(u"q"_s);
    h.browser.setBusyFails(true);
    h.browser.finishNavigation();
    QCOMPARE(h.errors, QStringList{u"busy state unavailable"_s});
    QCOMPARE(h.results.lines(), entriesOf({1}));
    QCOMPARE(h.status.tally(), tally(1));
    QCOMPARE(h.status.activity(), searching());
    QVERIFY(!h.timer.isEnabled());
    QVERIFY_THROWS_EXCEPTION(BrowserError, h.run.downloadComplete());
}

void TestPagingRun::unboundRunHearsNothing()
{
    // The run answers only what its binder forwards: left unbound, reports and ticks pass it by.
    FakeBrowser browser;
    UniqueLineList results;
    UniqueLineList pageQueue;
    StatusLine status;
    ManualPageTimer timer;
    SearchRun run(browser, results, pageQueue, status, timer);
    browser.setPage(searchAddress(u"q"_s), {softLink(1), pagerLink(11)});
    run.startSearch(u"q"_s);
    browser.finishNavigation();
    QVERIFY(results.lines().isEmpty());
    QVERIFY(!timer.isEnabled());
    QCOMPARE(status.activity(), searching());
    timer.setEnabled(true);
    timer.advance(10000);
    QCOMPARE(browser.navigations(), QStringList{searchAddress(u"q"_s)});
}

namespace {

using Progress = std::pair<int, int>;

QList<Progress> progressOf(const QSignalSpy& spy)
{
    QList<Progress> steps;
    for (const QList<QVariant>& arguments : spy)
        steps.append({arguments.at(0).toInt(), arguments.at(1).toInt()});
    return steps;
}

} // namespace

void TestPagingRun::progressThroughARun()
{
    SearchHarness h;
    QSignalSpy progress(&h.run, &SearchRun::progressChanged);
    h.searchAndLoad(u"q"_s, {softLink(1), pagerLink(11), pagerLink(21), softLink(2), pagerLink(31)});
    QCOMPARE(progressOf(progress), (QList<Progress>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}}));

    progress.clear();
    h.timer.advance(3000);
    h.browser.setBusy(true);
    h.browser.reportComplete(); // still busy: not loaded yet
    h.browser.finishNavigation();
    h.browser.reportComplete(); // the same page once more
    QCOMPARE(progressOf(progress), (QList<Progress>{{2, 4}}));

    // A page still loading when the next tick comes is waited for: it counts once it is in.
    progress.clear();
    h.timer.advance(3000);
    h.timer.advance(3000);
    QVERIFY(progressOf(progress).isEmpty());
    h.browser.finishNavigation();
    h.timer.advance(3000);
    h.browser.finishNavigation();
    QCOMPARE(progressOf(progress), (QList<Progress>{{3, 4}, {4, 4}}));
    QCOMPARE(h.run.pagesDone(), h.run.pagesTotal());

    // The tick that ends the run ends the progress; the blank page is no result page.
    progress.clear();
    h.timer.advance(3000);
    QCOMPARE(h.browser.navigations().last(), blankPage());
    h.browser.finishNavigation();
    QCOMPARE(progressOf(progress), (QList<Progress>{{0, 0}}));
    QCOMPARE(h.run.pagesTotal(), 0);
    QVERIFY(h.errors.isEmpty());
}

void TestPagingRun::progressStartsAfreshWithEverySearch()
{
    SearchHarness h;
    QCOMPARE(h.run.pagesTotal(), 0);
    h.searchAndLoad(u"q"_s, {pagerLink(11), pagerLink(21)});
    QCOMPARE(h.run.pagesDone(), 1);
    QCOMPARE(h.run.pagesTotal(), 3);

    // A new search in the middle of a run counts from its own first page.
    QSignalSpy progress(&h.run, &SearchRun::progressChanged);
    h.browser.setPage(searchAddress(u"r"_s), {pagerLink(11)});
    h.run.startSearch(u"r"_s);
    h.browser.finishNavigation();
    QCOMPARE(progressOf(progress), (QList<Progress>{{0, 0}, {0, 1}, {0, 2}, {1, 2}}));

    // A search that cannot start shows no run at all.
    progress.clear();
    h.browser.setNavigateFails(true);
    h.run.startSearch(u"s"_s);
    QCOMPARE(progressOf(progress), (QList<Progress>{{0, 0}}));
    h.browser.setNavigateFails(false);
    h.browser.reportComplete();
    QCOMPARE(h.run.pagesTotal(), 0);
}

QTEST_GUILESS_MAIN(TestPagingRun)
#include "tst_pagingrun.moc"
