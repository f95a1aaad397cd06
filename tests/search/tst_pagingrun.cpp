#include "SearchHarness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

Q_DECLARE_METATYPE(kestrova::RunOutcome::Kind)

class TestPagingRun : public QObject
{
    Q_OBJECT
private slots:
    void searchStartResetsInOrder();
    void searchThatCannotStartSaysSo();
    void fourPagerLinksGiveFourTicksThenEnd();
    void pageWithoutPagerLinksEndsOnFirstTick();
    void periodCountsFromFirstIdleCompletion_data();
    void periodCountsFromFirstIdleCompletion();
    void speedChangeTakesEffectAtNextIdleCompletion_data();
    void speedChangeTakesEffectAtNextIdleCompletion();
    void completionOfAnotherNavigationChangesNothing();
    void laterPagesQueueNoPagerLinks();
    void failedPageNavigationKeepsQueueHead();
    void newSearchDisarmsTheTimer();
    void endedRunStaysQuiet();
    void abandonedCompletionIsNotWalked();
    void closedSessionHearsNothing();
    void progressThroughARun();
    void progressStartsAfreshWithEverySearch();
    void statusSaysWhereTheRunStands();
    void rowsReportedUnderTheirPage_data();
    void rowsReportedUnderTheirPage();
    void failedPageSaysWhy_data();
    void failedPageSaysWhy();
    void slowPageStepsAsSoonAsItIsIn_data();
    void slowPageStepsAsSoonAsItIsIn();
    void runEndsAtLastPage_data();
    void runEndsAtLastPage();
    void pageLimit_data();
    void pageLimit();
};

void TestPagingRun::searchStartResetsInOrder()
{
    SearchHarness h;
    h.searchAndLoad(u"a"_s, {pagerLink(11), softLink(1)});
    h.timer.advance(3000); // paging: second search on
    QVERIFY(h.run.secondSearch());
    h.pageQueue.append(pagerLink(21).href);
    h.status.setActivity(done());
    h.session.setSearchEnabled(true);

    QStringList log;
    connect(&h.run, &SearchRun::searchEnabledChanged, this, [&](bool on) { log << u"enabled %1"_s.arg(on); });
    connect(&h.status, &StatusLine::activityChanged, this, [&](const QString& text) { log << text; });
    connect(&h.pageQueue, &QAbstractItemModel::modelReset, this, [&] { log << u"queue cleared"_s; });
    connect(&h.results, &QAbstractItemModel::modelReset, this, [&] { log << u"results cleared"_s; });
    connect(&h.browser, &WebBrowser::DownloadBegin, this, [&] { log << h.browser.pendingAddress(); });

    h.session.startSearch(u"a中 b"_s);
    h.browser.deliverPending(); // the begin comes from the event loop

    QCOMPARE(log, (QStringList{u"enabled 0"_s, searching(), u"queue cleared"_s, u"results cleared"_s,
                               u"https://cn.bing.com/search?q=%61%E4%B8%AD%20%62"_s}));
    QVERIFY(!h.run.secondSearch());
    QVERIFY(!h.run.searchEnabled());
    QCOMPARE(h.pageQueue.count(), 0);
    QCOMPARE(h.results.count(), 0);
}

void TestPagingRun::searchThatCannotStartSaysSo()
{
    SearchHarness h;
    h.status.setTally(u"共[0个资源]"_s);
    h.browser.setNavigateFails(true);
    QSignalSpy ended(&h.run, &SearchRun::runEnded);
    QSignalSpy enabled(&h.run, &SearchRun::searchEnabledChanged);
    h.session.startSearch(QString());
    QVERIFY(h.errors.isEmpty());
    QVERIFY(h.browser.navigations().isEmpty());
    // Said as a failed first page, and the button is back: nothing will ever complete.
    QCOMPARE(h.status.activity(), u"查询失败：搜索地址无法载入"_s);
    QVERIFY(h.status.detail().contains(searchAddress(QString())));
    QVERIFY(h.run.searchEnabled());
    QCOMPARE(enabled.count(), 2); // off at the start, on again at once
    QCOMPARE(ended.count(), 1);
    const auto outcome = ended.at(0).at(0).value<RunOutcome>();
    QCOMPARE(outcome.kind, RunOutcome::Kind::FirstPageFailed);
    QCOMPARE(outcome.status, u"查询失败：搜索地址无法载入"_s);
    QCOMPARE(outcome.searchAddress, QUrl(searchAddress(QString())));
    QCOMPARE(h.run.phase(), SearchRun::Phase::Ended);
    h.timer.advance(60000);
    QVERIFY(h.tickTimes.isEmpty());
    h.session.pageStep(); // the paging button of an ended run does nothing
    QCOMPARE(ended.count(), 1);
    QVERIFY(h.browser.navigations().isEmpty());

    // The next search runs as usual.
    h.browser.setNavigateFails(false);
    h.searchAndLoad(u"q"_s, {softLink(1)});
    QCOMPARE(h.results.lines(), entriesOf({1}));
    QCOMPARE(h.status.activity(), done());
}

void TestPagingRun::fourPagerLinksGiveFourTicksThenEnd()
{
    SearchHarness h;
    const QList<FakeLink> pagers{pagerLink(11), pagerLink(21), pagerLink(31), pagerLink(41)};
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
        h.browser.deliverPending();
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
    QCOMPARE(h.status.activity(), done());
    h.browser.deliverPending();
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
    h.session.startSearch(u"q"_s);
    h.timer.advance(400);
    h.browser.moveTo(u"https://elsewhere.example/"_s, {softLink(9)});
    h.browser.reportComplete(); // a document the run did not ask for: does not count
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

void TestPagingRun::completionOfAnotherNavigationChangesNothing()
{
    SearchHarness h;
    h.searchAndLoad(u"q"_s, {softLink(1), pagerLink(11), pagerLink(21)});
    h.timer.advance(3000); // loads page 2
    h.browser.deliverPending();
    QCOMPARE(h.status.activity(), searching());
    h.speed = u"很慢"_s;
    h.timer.advance(1000);
    // Page 1 reported again, then a document the browser went to by itself: neither is the page under way.
    h.browser.reportComplete();
    h.browser.moveTo(u"https://elsewhere.example/soft/"_s, {softLink(7)});
    h.browser.reportComplete();
    QCOMPARE(h.results.lines(), entriesOf({1}));
    QCOMPARE(h.status.activity(), searching());
    QCOMPARE(h.timer.interval(), 3000);
    QCOMPARE(h.timer.remaining(), 2000);
    QCOMPARE(h.run.pagesDone(), 1);

    // And before the first arming: no arming at all.
    SearchHarness first;
    first.session.startSearch(u"q"_s);
    first.browser.moveTo(searchAddress(u"q"_s), {pagerLink(11)});
    first.browser.reportComplete();
    QVERIFY(!first.timer.isEnabled());
    QVERIFY(first.pageQueue.lines().isEmpty());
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
    h.session.setSearchEnabled(true); // the query was edited
    h.session.startSearch(u"new"_s);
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
    h.browser.deliverPending();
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

// The browser reports a page the run gave up on before the next one begins; the document is still the
// previous page then. Nothing of it is walked, and no later search is thrown off by it.
void TestPagingRun::abandonedCompletionIsNotWalked()
{
    SearchHarness h;
    QSignalSpy harvested(&h.run, &SearchRun::rowsHarvested);
    h.searchAndLoad(u"q"_s, {softLink(1), pagerLink(11)});
    h.timer.advance(3000); // page 2 under way
    const NavigationId page2 = h.browser.pendingNavigation();
    QVERIFY(page2 != 0);
    QList<NavigationId> completions;
    connect(&h.browser, &WebBrowser::DownloadComplete, this, [&](NavigationId id) { completions << id; });

    // Two searches in a row, each abandoning the page before it.
    h.browser.setPage(searchAddress(u"r"_s), {softLink(20), pagerLink(31)});
    h.browser.setPage(searchAddress(u"s"_s), {softLink(30), pagerLink(41)});
    h.session.setSearchEnabled(true);
    h.session.startSearch(u"r"_s);
    const NavigationId searchR = h.browser.pendingNavigation();
    h.session.setSearchEnabled(true);
    h.session.startSearch(u"s"_s);
    h.browser.deliverPending();
    QCOMPARE(completions, (QList<NavigationId>{page2, searchR}));
    QCOMPARE(h.browser.documentNavigation(), NavigationId(1)); // q's first page is still the document
    QVERIFY(h.results.lines().isEmpty());
    QVERIFY(h.pageQueue.lines().isEmpty());
    QVERIFY(!h.timer.isEnabled());
    QCOMPARE(harvested.count(), 1); // q's first page only
    QCOMPARE(h.run.pages().size(), 1);
    QCOMPARE(h.run.pages().at(0).state, PageRecord::State::Loading); // s's first page is still to come
    QCOMPARE(h.run.pagesDone(), 0);

    // The search under way takes its own page, and its run goes on as any run.
    h.browser.finishNavigation();
    QCOMPARE(h.results.lines(), entriesOf({30}));
    QCOMPARE(h.pageQueue.lines(), QStringList{pagerLink(41).href});
    QVERIFY(h.timer.isEnabled());
    QCOMPARE(h.run.pages().size(), 1);
    QCOMPARE(h.run.pages().at(0).state, PageRecord::State::Loaded);
    QCOMPARE(h.run.pagesDone(), 1);
    QCOMPARE(h.run.pagesTotal(), 2);
    h.timer.advance(3000);
    QCOMPARE(h.browser.navigations().last(), pagerLink(41).href);
    h.browser.setPage(pagerLink(41).href, {softLink(40)});
    h.browser.finishNavigation();
    QCOMPARE(h.results.lines(), entriesOf({30, 40}));
    // One search later, nothing the earlier ones left behind is counted against it.
    h.timer.advance(3000);
    h.browser.finishNavigation(); // the blank page
    h.searchAndLoad(u"t"_s, {softLink(50)});
    QCOMPARE(h.results.lines(), entriesOf({50}));
    QCOMPARE(h.status.activity(), done());
    QVERIFY(h.errors.isEmpty());
}

void TestPagingRun::closedSessionHearsNothing()
{
    // A session once closed takes no report, tick or search: what it found stays as it was.
    SearchHarness h;
    h.browser.setPage(searchAddress(u"q"_s), {softLink(1), pagerLink(11)});
    h.session.startSearch(u"q"_s);
    h.session.close();
    QVERIFY(h.session.isClosed());
    h.browser.finishNavigation();
    QVERIFY(h.results.lines().isEmpty());
    QVERIFY(!h.timer.isEnabled());
    QCOMPARE(h.status.activity(), searching());
    h.timer.setEnabled(true);
    h.timer.advance(10000);
    h.session.startSearch(u"r"_s);
    QCOMPARE(h.browser.navigations(), QStringList{searchAddress(u"q"_s)});
    QVERIFY(h.errors.isEmpty());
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
    h.browser.reportComplete(); // page 1 again while page 2 loads: not page 2
    h.browser.finishNavigation();
    h.browser.reportComplete(); // the same page once more
    QCOMPARE(progressOf(progress), (QList<Progress>{{2, 4}}));

    // A page still loading when the next tick comes is waited for: it counts once it is in.
    progress.clear();
    h.timer.advance(3000);
    h.timer.advance(3000);
    QVERIFY(progressOf(progress).isEmpty());
    h.browser.finishNavigation(); // page 3, late: page 4 goes at once
    QCOMPARE(h.browser.navigations().last(), pagerLink(31).href);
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
    h.session.startSearch(u"r"_s);
    h.browser.finishNavigation();
    QCOMPARE(progressOf(progress), (QList<Progress>{{0, 0}, {0, 1}, {0, 2}, {1, 2}}));

    // A search that cannot start shows no run at all.
    progress.clear();
    h.browser.setNavigateFails(true);
    h.session.startSearch(u"s"_s);
    QCOMPARE(progressOf(progress), (QList<Progress>{{0, 0}}));
    h.browser.setNavigateFails(false);
    h.browser.reportComplete();
    QCOMPARE(h.run.pagesTotal(), 0);
}

// Beside panel 0 the status says the page on its way and how many the engine has, and at the end how the
// run ended; that stays through the closing blank page and until the next search.
void TestPagingRun::statusSaysWhereTheRunStands()
{
    SearchHarness h;
    QSignalSpy permille(&h.status, &StatusLine::runPermilleChanged);
    QCOMPARE(h.status.runText(), QString());
    h.browser.setPage(searchAddress(u"q"_s), {softLink(1), pagerLink(11), softLink(2)});
    h.session.startSearch(u"q"_s);
    QCOMPARE(h.status.runText(), u"正在载入 Bing 第1页"_s);
    h.browser.finishNavigation();
    QCOMPARE(h.status.runText(), u"等待载入 Bing 第2页 / 共2页"_s);
    QCOMPARE(h.status.activity(), done()); // panel 0 keeps its words between pages
    h.timer.advance(3000);
    QCOMPARE(h.status.runText(), u"正在载入 Bing 第2页 / 共2页"_s);
    h.browser.failNavigation({NavigateFailure::Kind::Timeout, 0, {}});
    QCOMPARE(h.status.runText(), u"Bing 已载入 2 页"_s);
    h.timer.advance(3000);
    QCOMPARE(h.status.runText(), u"查询结束：载入 1 页，找到 2 个资源，1 页未能载入"_s);
    h.browser.finishNavigation(); // the blank page
    QCOMPARE(h.status.runText(), u"查询结束：载入 1 页，找到 2 个资源，1 页未能载入"_s);
    QCOMPARE(h.status.runPermille(), -1);
    QList<int> values;
    for (const QList<QVariant>& change : std::as_const(permille))
        values << change.at(0).toInt();
    QCOMPARE(values, (QList<int>{0, 500, 1000, -1}));

    // A run the user stops says so, with what it found.
    h.browser.setPage(searchAddress(u"r"_s), {softLink(3), pagerLink(11)});
    h.session.startSearch(u"r"_s);
    QCOMPARE(h.status.runText(), u"正在载入 Bing 第1页"_s);
    h.browser.finishNavigation();
    h.session.stop();
    QCOMPARE(h.status.runText(), u"已停止：载入 1 页，找到 1 个资源"_s);

    // A first page that fails ends the run with nothing found.
    h.session.startSearch(u"s"_s);
    h.browser.failNavigation({NavigateFailure::Kind::Refused, 0, {}});
    h.timer.advance(3000);
    QCOMPARE(h.status.runText(), u"查询结束：第1页未能载入，没有找到资源"_s);
}

void TestPagingRun::rowsReportedUnderTheirPage_data()
{
    QTest::addColumn<bool>("byTimer");

    QTest::newRow("the paging button during the first walk") << false;
    QTest::newRow("a tick during the page's second completion") << true;
}

// A step that comes while a page is being walked waits for the walk: the browser never leaves the page
// under the walk, and every row is reported under the page it was read from.
void TestPagingRun::rowsReportedUnderTheirPage()
{
    QFETCH(bool, byTimer);

    SearchHarness h;
    QSignalSpy harvested(&h.run, &SearchRun::rowsHarvested);
    h.browser.setPage(pagerLink(11).href, {softLink(10), softLink(11)});
    const QList<FakeLink> page1{pagerLink(11), softLink(1), softLink(2), softLink(3)};
    QList<bool> walkingWhenSent;
    h.browser.setNavigateHook([&](const QString&, NavigationId) { walkingWhenSent << h.run.walking(); });
    bool stepped = false;
    const auto stepInsideTheWalk = [&](int pump) {
        if (pump != 1 || stepped)
            return;
        stepped = true;
        if (byTimer)
            h.timer.advance(h.timer.remaining());
        else
            h.session.pageStep();
        // Had the browser been sent away, its page could come in before the walk is over.
        if (h.browser.pendingNavigation() != 0)
            h.browser.finishNavigation();
    };
    if (byTimer) {
        h.searchAndLoad(u"a"_s, page1);
        h.timer.advance(2000);
        h.pumps = 0;
        h.onPump = stepInsideTheWalk;
        h.browser.reportComplete();
        QCOMPARE(h.tickTimes, QList<qint64>{3000});
    } else {
        h.onPump = stepInsideTheWalk;
        h.searchAndLoad(u"a"_s, page1);
        QVERIFY(h.tickTimes.isEmpty());
    }
    QVERIFY(stepped);
    // The step ran as soon as the walk was over.
    QCOMPARE(h.browser.navigations(), (QStringList{searchAddress(u"a"_s), pagerLink(11).href}));
    QCOMPARE(walkingWhenSent, (QList<bool>{false, false}));
    QCOMPARE(h.results.lines(), entriesOf({1, 2, 3}));
    QCOMPARE(harvested.count(), 1);
    QCOMPARE(harvested.at(0), (QList<QVariant>{1, 0, 3}));

    h.browser.finishNavigation();
    QCOMPARE(h.results.lines(), entriesOf({1, 2, 3, 10, 11}));
    QCOMPARE(harvested.count(), 2);
    QCOMPARE(harvested.at(1), (QList<QVariant>{2, 3, 2}));
    for (int row = 0; row < h.results.count(); ++row) {
        QCOMPARE(h.results.at(row).page, row < 3 ? 1 : 2);
        QCOMPARE(h.results.data(h.results.index(row), ResultList::PageRole).toInt(), row < 3 ? 1 : 2);
    }
    QVERIFY(h.errors.isEmpty());
}

void TestPagingRun::failedPageSaysWhy_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<NavigateFailure>("failure");
    QTest::addColumn<QString>("status");
    QTest::addColumn<RunOutcome::Kind>("kind");

    const NavigateFailure unparsable{NavigateFailure::Kind::Unparsable, 0, u"parser gave up"_s};
    QTest::newRow("first page the parser cannot read")
        << 1 << unparsable << u"查询失败：页面无法解析"_s << RunOutcome::Kind::FirstPageFailed;
    QTest::newRow("later page the parser cannot read")
        << 2 << unparsable << u"查询完毕（1页未能载入）"_s << RunOutcome::Kind::Finished;
    QTest::newRow("first page with an error status")
        << 1 << NavigateFailure{NavigateFailure::Kind::HttpStatus, 503, {}} << u"查询失败：服务器错误 503"_s
        << RunOutcome::Kind::FirstPageFailed;
}

void TestPagingRun::failedPageSaysWhy()
{
    QFETCH(int, page);
    QFETCH(NavigateFailure, failure);
    QFETCH(QString, status);
    QFETCH(RunOutcome::Kind, kind);

    SearchHarness h;
    QSignalSpy ended(&h.run, &SearchRun::runEnded);
    QSignalSpy offer(&h.run, &SearchRun::browserOfferChanged);
    h.browser.setPage(searchAddress(u"q"_s), {softLink(1), pagerLink(11)});
    h.session.startSearch(u"q"_s);
    if (page == 2) {
        h.browser.finishNavigation();
        h.timer.advance(3000);
    }
    h.browser.failNavigation(failure);
    if (page == 1) // said from the failed completion on
        QCOMPARE(h.status.activity(), status);
    h.timer.advance(3000);
    QCOMPARE(h.status.activity(), status);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).value<RunOutcome>().kind, kind);
    QVERIFY(offer.isEmpty()); // a page that failed is no answer of the engine's
    QVERIFY(h.errors.isEmpty());
}

void TestPagingRun::slowPageStepsAsSoonAsItIsIn_data()
{
    QTest::addColumn<qint64>("loadTime");   // how long page 2 takes, from its navigation at 3000
    QTest::addColumn<qint64>("nextPage");   // when page 3 is sent for
    QTest::addColumn<qint64>("secondTick"); // the tick after that

    QTest::newRow("4 s page at the 3 s pace") << qint64(4000) << qint64(7000) << qint64(10000);
    QTest::newRow("3.5 s page") << qint64(3500) << qint64(6500) << qint64(9500);
    QTest::newRow("2 s page keeps the beat") << qint64(2000) << qint64(6000) << qint64(9000);
}

// A page slower than the pace: once it is in and a full period has passed since it was sent for, the next
// page goes at once, not at the tick after it; the period counts again from that navigation.
void TestPagingRun::slowPageStepsAsSoonAsItIsIn()
{
    QFETCH(qint64, loadTime);
    QFETCH(qint64, nextPage);
    QFETCH(qint64, secondTick);

    SearchHarness h;
    h.searchAndLoad(u"q"_s, {pagerLink(11), pagerLink(21), pagerLink(31)});
    h.timer.advance(3000);
    h.timer.advance(loadTime);
    h.browser.finishNavigation(); // page 2 in at 3000 + loadTime
    h.timer.advance(nextPage - h.timer.now());
    QCOMPARE(h.browser.navigations().size(), 3);
    h.browser.finishNavigation(); // page 3 in at once
    h.timer.advance(secondTick - h.timer.now() - 1);
    QCOMPARE(h.browser.navigations().size(), 3);
    h.timer.advance(1);
    QCOMPARE(h.navigationTimes, (QList<std::pair<qint64, QString>>{{0, searchAddress(u"q"_s)},
                                                                   {3000, pagerLink(11).href},
                                                                   {nextPage, pagerLink(21).href},
                                                                   {secondTick, pagerLink(31).href}}));
    QCOMPARE(h.tickTimes.last(), secondTick);
}

void TestPagingRun::runEndsAtLastPage_data()
{
    QTest::addColumn<QList<FakeLink>>("firstPage");
    QTest::addColumn<int>("pages");

    QTest::newRow("one page") << QList<FakeLink>{softLink(1)} << 1;
    QTest::newRow("three pages") << QList<FakeLink>{softLink(1), pagerLink(11), pagerLink(21)} << 3;
}

// As the terminal runs it: the run ends as soon as its last page is walked, with no tick after it.
void TestPagingRun::runEndsAtLastPage()
{
    QFETCH(QList<FakeLink>, firstPage);
    QFETCH(int, pages);

    SearchHarness h;
    h.run.setEndsAtLastPage(true);
    QSignalSpy ended(&h.run, &SearchRun::runEnded);
    h.browser.setPage(pagerLink(11).href, {softLink(2)});
    h.browser.setPage(pagerLink(21).href, {softLink(3)});
    h.searchAndLoad(u"q"_s, firstPage);
    for (int page = 2; page <= pages; ++page) {
        QCOMPARE(ended.count(), 0);
        h.timer.advance(3000);
        h.browser.finishNavigation();
    }
    QCOMPARE(ended.count(), 1);
    QCOMPARE(h.tickTimes.size(), pages - 1);
    QCOMPARE(ended.at(0).at(0).value<RunOutcome>().pagesLoaded, pages);
    QVERIFY(h.run.searchEnabled());
    QVERIFY(!h.timer.isEnabled());
    QCOMPARE(h.browser.navigations().last(), blankPage());
    h.browser.finishNavigation();
    QCOMPARE(h.status.activity(), done());
    h.timer.advance(60000);
    QCOMPARE(ended.count(), 1);
}

void TestPagingRun::pageLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("loaded"); // result pages, in order

    const QString first = searchAddress(u"q"_s);
    QTest::newRow("no limit") << 0 << QStringList{first, pagerLink(11).href, pagerLink(21).href, pagerLink(31).href};
    QTest::newRow("two pages") << 2 << QStringList{first, pagerLink(11).href};
    QTest::newRow("the first page only") << 1 << QStringList{first};
}

void TestPagingRun::pageLimit()
{
    QFETCH(int, limit);
    QFETCH(QStringList, loaded);

    SearchHarness h;
    h.run.setPageLimit(limit);
    h.searchAndLoad(u"q"_s, {softLink(1), pagerLink(11), pagerLink(21), pagerLink(31)});
    QCOMPARE(h.pageQueue.count(), loaded.size() - 1);
    QCOMPARE(h.run.pagesTotal(), loaded.size());
    while (h.run.phase() != SearchRun::Phase::Ended) {
        h.timer.advance(3000);
        h.browser.finishNavigation();
    }
    QCOMPARE(h.browser.navigations(), loaded + QStringList{blankPage()});
}

QTEST_GUILESS_MAIN(TestPagingRun)
#include "tst_pagingrun.moc"
