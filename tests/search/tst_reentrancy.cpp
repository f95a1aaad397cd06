#include "SearchHarness.h"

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
    void runDestroyedDuringWalk();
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
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("searchEnabled");

    const QString first = searchAddress(u"q"_s);
    const QString page2 = pagerLink(11).href;
    const QString page3 = pagerLink(21).href;
    const QString other = searchAddress(u"new"_s);

    // Page 2 holds articles 10-14; the walk is interrupted after its second link.
    QTest::newRow("tick loads a shorter page: the walk stops at the first failing read")
        << 2 << u"tick"_s << QList<int>{20} << entriesOf({1, 10, 11, 20}) << QStringList{first, page2, page3} << true
        << false;
    QTest::newRow("tick loads a longer page: the walk goes on over it, nothing twice")
        << 2 << u"tick"_s << QList<int>{20, 21, 22, 23, 24, 25} << entriesOf({1, 10, 11, 20, 21, 22, 23, 24, 25})
        << QStringList{first, page2, page3} << true << false;
    QTest::newRow("tick ends the run: the blank page arms nothing")
        << 1 << u"tick"_s << QList<int>{} << entriesOf({1, 10, 11}) << QStringList{first, page2, blankPage()} << false
        << true;
    QTest::newRow("the same page completes again inside its walk")
        << 2 << u"complete again"_s << QList<int>{} << entriesOf({1, 10, 11, 12, 13, 14}) << QStringList{first, page2}
        << true << false;
    QTest::newRow("new search, its page still loading: the old page's rest lands in the new lists")
        << 2 << u"search"_s << QList<int>{} << entriesOf({12, 13, 14, 30}) << QStringList{first, page2, other} << true
        << false;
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
    if (pagers == 2)
        firstPage.insert(1, pagerLink(21));
    h.browser.setPage(pagerLink(11).href, softLinks({10, 11, 12, 13, 14}));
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
        intruded = true;
        if (intrusion == u"tick") {
            h.timer.advance(3000);
            h.browser.finishNavigation();
        } else if (intrusion == u"complete again") {
            h.browser.reportComplete();
        } else {
            h.run.setSearchEnabled(true);
            h.run.startSearch(u"new"_s);
            if (intrusion == u"search completes")
                h.browser.finishNavigation();
        }
    };
    h.pumps = 0;
    h.browser.finishNavigation();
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
        h.timer.advance(60000);
        QCOMPARE(h.browser.navigations(), loaded);
    }
}

void TestReentrancy::runDestroyedDuringWalk()
{
    FakeBrowser browser;
    UniqueLineList results;
    UniqueLineList pageQueue;
    StatusLine status;
    ManualPageTimer timer;
    auto run = std::make_unique<SearchRun>(browser, results, pageQueue, status, timer);
    QStringList errors;
    bindRun(*run, browser, timer, [&](const QString& message) { errors << message; });
    int pumps = 0;
    run->setEventPump([&] {
        if (++pumps == 2)
            run.reset();
    });
    browser.setDocument(softLinks({1, 2, 3, 4}));
    browser.reportComplete();
    QVERIFY(!run);
    QCOMPARE(pumps, 2);
    QCOMPARE(results.lines(), entriesOf({1, 2}));
    QVERIFY(!timer.isEnabled());
    browser.reportComplete(); // nobody listens any more
    timer.setEnabled(true);
    timer.advance(5000);
    QCOMPARE(results.count(), 2);
    QVERIFY(errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestReentrancy)
#include "tst_reentrancy.moc"
