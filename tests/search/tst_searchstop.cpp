// Stopping a run where it stands: the queue is dropped, the page on its way is given up, the rows found
// stand, and nothing the run had asked for before can bring it back.
#include "SearchHarness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

namespace {

QString stopped()
{
    return u"已停止"_s;
}

QStringList lines(const ResultList& results)
{
    return results.lines();
}

} // namespace

class TestSearchStop : public QObject
{
    Q_OBJECT
private slots:
    void stopWhereTheRunStands_data();
    void stopWhereTheRunStands();
    void nothingToStop();
    void searchAfterStop();
};

void TestSearchStop::stopWhereTheRunStands_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("rows");    // the rows that stand
    QTest::addColumn<int>("pagesLoaded");     // said in the tooltip and the outcome
    QTest::addColumn<QStringList>("visited"); // every page the browser was sent to, the closing blank page last

    const QString first = searchAddress(u"a"_s);
    QTest::newRow("first page on its way") << u"first"_s << QStringList() << 0 << QStringList{first, blankPage()};
    QTest::newRow("page 2 on its way") << u"second"_s << entriesOf({1}) << 1
                                       << QStringList{first, pagerLink(11).href, blankPage()};
    QTest::newRow("between two pages") << u"between"_s << entriesOf({1}) << 1 << QStringList{first, blankPage()};
    QTest::newRow("inside the walk of page 1") << u"walk"_s << entriesOf({1}) << 1 << QStringList{first, blankPage()};
}

void TestSearchStop::stopWhereTheRunStands()
{
    QFETCH(QString, where);
    QFETCH(QStringList, rows);
    QFETCH(int, pagesLoaded);
    QFETCH(QStringList, visited);

    SearchHarness h;
    QSignalSpy ended(&h.run, &SearchRun::runEnded);
    QSignalSpy running(&h.run, &SearchRun::runningChanged);
    QSignalSpy harvested(&h.run, &SearchRun::rowsHarvested);
    const QList<FakeLink> page1{pagerLink(11), pagerLink(21), softLink(1), softLink(2), softLink(3)};
    const QList<FakeLink> page1Rows{pagerLink(11), pagerLink(21), softLink(1)};
    h.browser.setPage(searchAddress(u"a"_s), page1);
    h.browser.setPage(pagerLink(11).href, {softLink(11)});
    h.browser.setPage(pagerLink(21).href, {softLink(21)});

    if (where == u"first") {
        h.session.startSearch(u"a"_s);
        QVERIFY(h.run.running());
        h.session.stop();
    } else if (where == u"walk") {
        // The stop comes from the event loop the walk lets run, after the first download page.
        h.onPump = [&](int pump) {
            if (pump == 2)
                h.session.stop();
        };
        h.session.startSearch(u"a"_s);
        h.browser.finishNavigation();
    } else {
        h.browser.setPage(searchAddress(u"a"_s), page1Rows);
        h.session.startSearch(u"a"_s);
        h.browser.finishNavigation();
        QCOMPARE(h.pageQueue.count(), 2);
        if (where == u"second") {
            h.timer.advance(h.timer.remaining());
            QCOMPARE(h.browser.pendingAddress(), pagerLink(11).href);
        }
        h.session.stop();
    }

    // Ended at once, said once.
    QCOMPARE(ended.count(), 1);
    const auto outcome = ended.first().first().value<RunOutcome>();
    QCOMPARE(outcome.kind, RunOutcome::Kind::Stopped);
    QCOMPARE(outcome.status, stopped());
    QCOMPARE(outcome.pagesLoaded, pagesLoaded);
    QCOMPARE(h.status.activity(), stopped());
    QCOMPARE(h.status.detail(), u"已载入 %1 页"_s.arg(pagesLoaded));
    QCOMPARE(h.status.tally(), tally(int(rows.size())));
    QCOMPARE(h.run.phase(), SearchRun::Phase::Ended);
    QVERIFY(!h.run.running());
    QCOMPARE(running.count(), 2);
    QCOMPARE(running.last().first().toBool(), false);
    QVERIFY(h.run.searchEnabled());
    QCOMPARE(h.run.pagesTotal(), 0);
    QCOMPARE(h.pageQueue.count(), 0);
    QCOMPARE(h.timer.remaining(), -1);
    QCOMPARE(lines(h.results), rows);
    if (where == u"walk") {
        // The rows the walk had found are announced under their page.
        QCOMPARE(harvested.count(), 1);
        QCOMPARE(harvested.first().at(0).toInt(), 1);
        QCOMPARE(harvested.first().at(2).toInt(), 1);
    }

    // Whatever was on its way arrives, the blank page completes and the clock runs on: nothing changes.
    h.browser.deliverPending();
    if (h.browser.Busy())
        h.browser.finishNavigation();
    h.browser.reportComplete();
    h.timer.advance(20'000);
    h.session.pageStep();
    QCOMPARE(h.browser.navigations(), visited);
    QCOMPARE(lines(h.results), rows);
    QCOMPARE(h.status.activity(), stopped());
    QCOMPARE(h.status.detail(), u"已载入 %1 页"_s.arg(pagesLoaded));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(running.count(), 2);
    QVERIFY(h.errors.isEmpty());
}

void TestSearchStop::nothingToStop()
{
    SearchHarness h;
    QSignalSpy ended(&h.run, &SearchRun::runEnded);
    QSignalSpy running(&h.run, &SearchRun::runningChanged);
    // Before any search.
    h.session.stop();
    QCOMPARE(ended.count(), 0);
    QVERIFY(h.browser.navigations().isEmpty());
    QVERIFY(h.status.activity().isEmpty());

    // After a run that ended by itself: its end stays as it was said.
    h.searchAndLoad(u"a"_s, {softLink(1)});
    h.timer.advance(h.timer.remaining());
    QCOMPARE(ended.count(), 1);
    const QStringList visited = h.browser.navigations();
    h.session.stop();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().value<RunOutcome>().kind, RunOutcome::Kind::Finished);
    QCOMPARE(h.browser.navigations(), visited);
    QCOMPARE(running.count(), 2);
    QVERIFY(h.status.activity() != stopped());
}

void TestSearchStop::searchAfterStop()
{
    SearchHarness h;
    QSignalSpy ended(&h.run, &SearchRun::runEnded);
    h.browser.setPage(searchAddress(u"a"_s), {pagerLink(11), softLink(1)});
    h.session.startSearch(u"a"_s);
    h.session.stop();
    h.browser.deliverPending();
    h.browser.finishNavigation(); // the blank page

    // A new search runs as any other: walked, paged, ended by its own last page.
    h.searchAndLoad(u"b"_s, {pagerLink(11), softLink(2)});
    QVERIFY(h.run.running());
    QCOMPARE(lines(h.results), entriesOf({2}));
    QCOMPARE(h.status.activity(), done());
    h.tickAndLoad({softLink(3)});
    QCOMPARE(lines(h.results), entriesOf({2, 3}));
    h.timer.advance(h.timer.remaining());
    QCOMPARE(ended.count(), 2);
    QCOMPARE(ended.last().first().value<RunOutcome>().kind, RunOutcome::Kind::Finished);
    QCOMPARE(ended.last().first().value<RunOutcome>().pagesLoaded, 2);
    QCOMPARE(h.status.activity(), done());
}

QTEST_MAIN(TestSearchStop)
#include "tst_searchstop.moc"
