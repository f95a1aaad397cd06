/*
 * Hands lists of fake links to the page walk and checks where each one ends up: in the queue of
 * further pages, in the result list, in both or in neither. The walk runs when a navigation
 * completes. Tests mostly let walkFirstPage() do the whole first page, but start the search and
 * call finishNavigation() themselves when a hook or the read recording must be in place in
 * between. Later pages are taken from the queue once 3000 ms pass on the harness's timer. Each
 * test builds its own harness, so no rows, queue or tally carry over.
 */
#include "SearchHarness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;
using Read = FakeBrowser::Read;

// Qt Test runs the slots in the order declared here, and a slot with a _data twin once for each
// row of that table.
class TestPageWalk : public QObject
{
    Q_OBJECT
private slots:
    void linkFilter_data();
    void linkFilter();
    void engineRedirectsReadAsTheirTargets_data();
    void engineRedirectsReadAsTheirTargets();
    void readsEachValueAfresh_data();
    void readsEachValueAfresh();
    void pagerLinksQueuedInDocumentOrder();
    void pagerLinksOnlyToTheEnginesHost_data();
    void pagerLinksOnlyToTheEnginesHost();
    void oneRowPerAddress_data();
    void oneRowPerAddress();
    void retitledRowKeepsItsPlace();
    void caseVariantsKeptOnceFirstWins();
    void pageCompletingTwiceAddsNothing();
    void emptyDocumentOnlyWritesTally();
    void failingReadKeepsWhatWasAppended_data();
    void failingReadKeepsWhatWasAppended();
    void eventsPumpedAfterEveryLink();
};

// Two independent tests decide. An article has "/soft/" and ".htm" anywhere in its address, ASCII
// letter case ignored, so ".HTML" passes too. A pager link has "&first=" in exactly these letters,
// so "&FIRST=" and "?first=" both fail. The addresses in the closing loop contain "/soft/" and
// ".htm" as well, and are turned away only for their scheme or for having no scheme or host.
void TestPageWalk::linkFilter_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<bool>("listed");

    QTest::newRow("download article") << u"https://x.example/soft/12.htm"_s << u"7-Zip"_s << false << true;
    QTest::newRow("capitals and HTML") << u"HTTP://X.EXAMPLE/SOFT/12.HTML"_s << u"7-Zip"_s << false << true;
    QTest::newRow("mixed case") << u"https://x.example/Soft/12.Htm"_s << u"a"_s << false << true;
    QTest::newRow("php page") << u"https://x.example/soft/12.php"_s << u"a"_s << false << false;
    QTest::newRow("no /soft/") << u"https://x.example/download/12.htm"_s << u"a"_s << false << false;
    QTest::newRow("/software/ is not /soft/") << u"https://x.example/software/12.htm"_s << u"a"_s << false << false;
    // The two parts may come in either order: here ".htm" is in the path and "/soft/" follows in
    // the query.
    QTest::newRow("both anywhere, query included")
        << u"https://x.example/a.htm?from=/soft/"_s << u"a"_s << false << true;
    QTest::newRow("fragment included") << u"https://x.example/p#/soft/x.htm"_s << u"a"_s << false << true;
    // Unicode case folding turns U+017F into "s", so a comparison that folds beyond ASCII would
    // list this address.
    QTest::newRow("long s is not an ASCII s") << u"https://x.example/\u017Foft/12.htm"_s << u"a"_s << false << false;
    QTest::newRow("pager link") << u"https://cn.bing.com/search?q=a&first=11&FORM=PERE"_s << u"2"_s << true << false;
    QTest::newRow("pager text in capitals") << u"https://cn.bing.com/search?q=a&FIRST=11"_s << u"2"_s << false << false;
    QTest::newRow("first= without ampersand") << u"https://cn.bing.com/search?first=11"_s << u"2"_s << false << false;
    // Being queued does not keep a link out of the list; one link can do both.
    QTest::newRow("pager and article at once")
        << u"https://cn.bing.com/soft/1.htm?q=a&first=11"_s << u"x"_s << true << true;
    QTest::newRow("empty text starts with the delimiter")
        << u"https://x.example/soft/1.htm"_s << QString() << false << true;
    QTest::newRow("text kept untrimmed") << u"https://x.example/soft/1.htm"_s << u"  名称 \t"_s << false << true;
    // Only web addresses are rows, whatever else passes the test: a reader downstream may open them.
    for (const QString& address :
         {u"javascript:alert('/soft/1.htm')"_s, u"JavaScript:void('/soft/1.htm')"_s, u"data:text/html,/soft/1.htm"_s,
          u"file:///c:/soft/1.htm"_s, u"vbscript:msgbox('/soft/1.htm')"_s, u"smb://host/soft/1.htm"_s,
          u"ms-settings:/soft/1.htm"_s, u"about:/soft/1.htm"_s, u"ftp://x.example/soft/1.htm"_s,
          u"http:///soft/1.htm"_s, u"https:/soft/1.htm"_s, u"/soft/1.htm"_s, u"//x.example/soft/1.htm"_s})
        QTest::addRow("not a web address: %s", qPrintable(address)) << address << u"x"_s << false << false;
}

void TestPageWalk::linkFilter()
{
    QFETCH(QString, href);
    QFETCH(QString, text);
    QFETCH(bool, queued);
    QFETCH(bool, listed);

    SearchHarness h;
    h.walkFirstPage({{href, text}});

    QCOMPARE(h.pageQueue.lines(), queued ? QStringList{href} : QStringList{});
    QCOMPARE(h.results.lines(), listed ? QStringList{text + u"<|>"_s + href} : QStringList{});
    // The tally is written for a page without articles too, with a count of 0.
    QCOMPARE(h.status.tally(), tally(listed ? 1 : 0));
}

namespace {

// A click-tracking address as the engine writes it around `target`, unpadded base64url after "a1".
QString tracked(const QString& target, const QString& origin = u"https://www.bing.com"_s)
{
    // The URL alphabet and the missing padding let the code stand in a query unescaped. For
    // example "soft/here.htm" is 13 bytes and becomes "c29mdC9oZXJlLmh0bQ", 18 characters with two
    // "=" dropped, so the parameter reads u=a1c29mdC9oZXJlLmh0bQ.
    const QByteArray code = target.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return origin + u"/ck/a?!&&p=5b1e0f2c9a7d3e48JmltdHM9MTcxMzEzOTIwMA&ptn=3&ver=2&hsh=3&u=a1"_s +
           QString::fromLatin1(code) + u"&ntb=1"_s;
}

} // namespace

void TestPageWalk::engineRedirectsReadAsTheirTargets_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("queued"); // empty: nothing queued
    QTest::addColumn<QString>("listed"); // the address the entry records; empty: no entry

    const QString serp = u"https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD"_s;
    QTest::newRow("result on the engine's host") << serp << tracked(u"https://www.pc6.com/soft/37921.html"_s)
                                                 << QString() << u"https://www.pc6.com/soft/37921.html"_s;
    // The decoded bytes are read as UTF-8 and the row records the address percent-encoded: 下载
    // becomes %E4%B8%8B%E8%BD%BD.
    QTest::newRow("China host, UTF-8 target")
        << serp << tracked(u"https://d.example.cn/soft/下载.htm"_s, u"https://cn.bing.com"_s) << QString()
        << u"https://d.example.cn/soft/%E4%B8%8B%E8%BD%BD.htm"_s;
    QTest::newRow("relative target resolved against the page")
        << serp << tracked(u"/soft/local.htm"_s) << QString() << u"https://cn.bing.com/soft/local.htm"_s;
    // The target replaces the last segment of /r/search, which gives /r/soft/here.htm. Before that
    // it holds "soft/" without the leading slash, so the article test has to come after resolving
    // or this row would be lost.
    QTest::newRow("relative target on a page after a redirect")
        << u"https://cn.bing.com/r/search?q=x"_s << tracked(u"soft/here.htm"_s) << QString()
        << u"https://cn.bing.com/r/soft/here.htm"_s;
    // The queue gets the target, not the tracking address, so the host check and the search for
    // duplicates see the real page.
    QTest::newRow("wrapped pager link queued as its target")
        << serp << tracked(u"https://cn.bing.com/search?q=a&first=11&FORM=PERE"_s)
        << u"https://cn.bing.com/search?q=a&first=11&FORM=PERE"_s << QString();
    QTest::newRow("target that is no article")
        << serp << tracked(u"https://news.example/2024/a.htm"_s) << QString() << QString();
    // A target that does not decode leaves the address as it stands, and the checks see that.
    const QString garbage = u"https://www.bing.com/ck/a?u=a1%%%&from=/soft/x.htm"_s;
    // The tail "from=/soft/x.htm" makes the wrapper itself pass the article test, which is how the
    // fallback shows up as a row.
    QTest::newRow("undecodable value") << serp << garbage << QString() << garbage;
    // The encoded target would be listed if it were unwrapped, so an empty result shows that the
    // host is checked and not just the path /ck/a.
    const QString foreign =
        u"https://bing.example/ck/a?u=a1"_s +
        QString::fromLatin1(QByteArray("https://x.example/soft/1.htm").toBase64(QByteArray::Base64UrlEncoding));
    QTest::newRow("same path on another host") << serp << foreign << QString() << QString();
}

void TestPageWalk::engineRedirectsReadAsTheirTargets()
{
    QFETCH(QString, page);
    QFETCH(QString, href);
    QFETCH(QString, queued);
    QFETCH(QString, listed);

    SearchHarness h;
    h.walkFirstPage({{href, u"软件"_s}}, page);

    QCOMPARE(h.pageQueue.lines(), queued.isEmpty() ? QStringList{} : QStringList{queued});
    QCOMPARE(h.results.lines(), listed.isEmpty() ? QStringList{} : QStringList{u"软件<|>"_s + listed});
}

void TestPageWalk::readsEachValueAfresh_data()
{
    QTest::addColumn<bool>("secondSearch");
    QTest::addColumn<bool>("alreadyListed");
    QTest::addColumn<QList<FakeBrowser::ReadRecord>>("reads");

    const auto href = [](int i) { return FakeBrowser::ReadRecord{Read::Href, i}; };
    const auto text = [](int i) { return FakeBrowser::ReadRecord{Read::InnerText, i}; };
    const auto heading = [](int i) { return FakeBrowser::ReadRecord{Read::InHeading, i}; };
    // The count belongs to the page and not to a link, hence the index -1. It is read once, before
    // the links.
    const FakeBrowser::ReadRecord count{Read::LinkCount, -1};

    // Link 0 is a pager link, link 1 an article. Every link's address is read for the pager and article
    // tests; an article's again for its row, then its text and whether it stands in a heading. A row already
    // held needs no text unless a heading would retitle it.
    QTest::newRow("first page") << false << false << QList<FakeBrowser::ReadRecord>{count,   href(0), href(1),
                                                                                    href(1), text(1), heading(1)};
    QTest::newRow("later page, address already held")
        << true << true << QList<FakeBrowser::ReadRecord>{count, href(0), href(1), href(1), heading(1)};
}

void TestPageWalk::readsEachValueAfresh()
{
    QFETCH(bool, secondSearch);
    QFETCH(bool, alreadyListed);
    QFETCH(QList<FakeBrowser::ReadRecord>, reads);

    SearchHarness h;
    const QList<FakeLink> page{pagerLink(11), softLink(1)};
    if (secondSearch) {
        QList<FakeLink> first{pagerLink(11)};
        // The held row has the same address and text in capitals, so the walk must find it with
        // letter case ignored to leave out the text read.
        if (alreadyListed)
            first.append({softLink(1).href.toUpper(), softLink(1).text.toUpper()});
        h.walkFirstPage(first);
        h.browser.setPage(pagerLink(11).href, page);
        // Starts the navigation to the queued page but does not complete it. The page therefore
        // has to be set before this, and the recording can still be switched on after it.
        h.timer.advance(3000);
        QVERIFY(h.run.secondSearch());
    } else {
        h.browser.setPage(searchAddress(u"a"_s), page);
        h.session.startSearch(u"a"_s);
    }
    // Switched on only now, so that in the second case the reads of page 1 are not in the record.
    h.browser.setRecordReads(true);
    h.browser.finishNavigation();
    QCOMPARE(h.browser.reads(), reads);
    // Holds in both cases: the article is either new on this page or already there from page 1,
    // and is not added twice.
    QCOMPARE(h.results.count(), 1);
}

void TestPageWalk::pagerLinksQueuedInDocumentOrder()
{
    SearchHarness h;
    // The engine's pager: pages 2 to 4 and "next", which points at page 2 under another FORM value, and a
    // second copy of page 2 in capitals: page 2 is queued once.
    FakeLink page2Again = pagerLink(11);
    // Capitals throughout would also give "&FIRST=", which is no pager link at all. Putting that
    // part back leaves a valid pager link that differs from page 2 only in letter case, so that
    // only the duplicate check can refuse it.
    page2Again.href = page2Again.href.toUpper().replace(u"&FIRST="_s, u"&first="_s);
    h.walkFirstPage(
        {softLink(1), pagerLink(11), pagerLink(21), softLink(2), pagerLink(31), pagerLink(11, u"PORE"_s), page2Again});
    // Five pager links leave three in the queue. The first address seen for a page is kept, so
    // page 2 stays as the plain link and not as its "PORE" variant, and the articles in between do
    // not disturb the order.
    QCOMPARE(h.pageQueue.lines(), (QStringList{pagerLink(11).href, pagerLink(21).href, pagerLink(31).href}));
    QCOMPARE(h.results.lines(), entriesOf({1, 2}));
}

// A pager link is queued only if its host equals the host of the page it stands on, letter case
// ignored. The addresses carry "&first=", directly or in the wrapped target, so the host alone
// makes the difference between the rows.
void TestPageWalk::pagerLinksOnlyToTheEnginesHost_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("queued");

    const QString serp = u"https://cn.bing.com/search?q=%61"_s;
    QTest::newRow("engine's own pager link") << serp << u"https://cn.bing.com/search?q=a&first=11"_s << true;
    QTest::newRow("host in capitals") << serp << u"https://CN.BING.COM/search?q=a&first=11"_s << true;
    QTest::newRow("another site's page") << serp << u"https://evil.example/list?a=1&first=11"_s << false;
    QTest::newRow("the engine's other host") << serp << u"https://www.bing.com/search?q=a&first=11"_s << false;
    // "xcn.bing.com" ends with "cn.bing.com", so comparing only the end of the host would let it
    // through.
    QTest::newRow("a host that ends like it") << serp << u"https://xcn.bing.com/search?q=a&first=11"_s << false;
    // Without a page address there is no host to match, and nothing is queued.
    QTest::newRow("a page with no address") << QString() << u"https://cn.bing.com/search?q=a&first=11"_s << false;
    // The wrapper is on the page's own host and its target is not. The check has to use the
    // unwrapped address, or any site could get into the queue this way.
    QTest::newRow("a redirect whose target is elsewhere")
        << serp
        << u"https://cn.bing.com/ck/a?!&&u=a1"_s +
               QString::fromLatin1(QByteArray("https://evil.example/?x&first=11")
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        << false;
}

void TestPageWalk::pagerLinksOnlyToTheEnginesHost()
{
    QFETCH(QString, page);
    QFETCH(QString, href);
    QFETCH(bool, queued);

    SearchHarness h;
    h.walkFirstPage({{href, u"2"_s}}, page);
    QCOMPARE(h.pageQueue.count(), queued ? 1 : 0);
}

namespace {

// What the engine's result items look like to the walk: the site's name and a breadcrumb of the address,
// on two lines, then the title in a heading, both to the same page.
FakeLink siteLink(const QString& href)
{
    // False marks a link outside a heading. Its text names the row only until a link in a heading
    // to the same address comes along.
    return {href, u"csdn.net\nhttps://download.csdn.net › soft"_s, false};
}

FakeLink titleLink(const QString& href, const QString& title)
{
    return {href, title, true};
}

} // namespace

// A row is known by its unwrapped address, letter case ignored. Its text can change once, when a
// link in a heading follows one outside; after that the row is titled and later links leave it
// alone.
void TestPageWalk::oneRowPerAddress_data()
{
    QTest::addColumn<QList<FakeLink>>("links");
    QTest::addColumn<QStringList>("rows");

    const QString a = u"https://download.example.net/soft/1.htm"_s;
    const QString b = u"https://download.example.net/soft/2.htm"_s;
    const QString wrappedA =
        u"https://cn.bing.com/ck/a?!&&p=1&u=a1"_s +
        QString::fromLatin1(a.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    QTest::newRow("site link, then its title in a heading")
        << QList<FakeLink>{siteLink(a), titleLink(a, u"七号工具"_s), siteLink(b), titleLink(b, u"八号工具"_s)}
        << QStringList{u"七号工具<|>"_s + a, u"八号工具<|>"_s + b};
    QTest::newRow("a later link outside a heading changes nothing")
        << QList<FakeLink>{titleLink(a, u"标题"_s), siteLink(a), {a, u"更多"_s}} << QStringList{u"标题<|>"_s + a};
    QTest::newRow("the first heading keeps the row")
        << QList<FakeLink>{titleLink(a, u"标题"_s), titleLink(a, u"另一个标题"_s)} << QStringList{u"标题<|>"_s + a};
    QTest::newRow("no heading at all: the first link names it")
        << QList<FakeLink>{{a, u"一"_s}, {a, u"二"_s}} << QStringList{u"一<|>"_s + a};
    // Text and address of one row may come from different links: the title is the second link's,
    // the address the first's.
    QTest::newRow("letter case of the address ignored: the row keeps its first address")
        << QList<FakeLink>{siteLink(a), titleLink(a.toUpper(), u"标题"_s)} << QStringList{u"标题<|>"_s + a};
    QTest::newRow("engine redirects, both wrapped, one target")
        << QList<FakeLink>{{wrappedA, u"site"_s, false}, {wrappedA, u"标题"_s, true}} << QStringList{u"标题<|>"_s + a};
    QTest::newRow("wrapped and plain link to one page")
        << QList<FakeLink>{{wrappedA, u"site"_s, false}, titleLink(a, u"标题"_s)} << QStringList{u"标题<|>"_s + a};
}

void TestPageWalk::oneRowPerAddress()
{
    QFETCH(QList<FakeLink>, links);
    QFETCH(QStringList, rows);

    SearchHarness h;
    h.walkFirstPage(links, u"https://cn.bing.com/search?q=%61"_s);
    QCOMPARE(h.results.lines(), rows);
    // The tally counts rows and not links: two results with two links each give 2.
    QCOMPARE(h.status.tally(), tally(int(rows.size())));
    // A page that completes twice adds nothing.
    h.browser.reportComplete();
    QCOMPARE(h.results.lines(), rows);
}

void TestPageWalk::retitledRowKeepsItsPlace()
{
    SearchHarness h;
    const QString a = u"https://x.example/soft/a.htm"_s;
    const QString b = u"https://x.example/soft/b.htm"_s;
    // A persistent index follows its row when rows move and turns invalid when the row is removed,
    // so it can be compared after the second page.
    QList<QPersistentModelIndex> changed;
    // The change must cover a single row. A failing comparison in here leaves only the lambda, but
    // the test still counts as failed.
    connect(&h.results, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from, const QModelIndex& to) {
        QCOMPARE(from, to);
        changed << from;
    });
    // Removing the row and inserting it again could give the same lines, but a view would lose its
    // selection there. This count tells the two apart.
    QSignalSpy removed(&h.results, &QAbstractItemModel::rowsRemoved);
    // Page 1 lists a and b from their site links; page 2 titles a in a heading.
    h.walkFirstPage({siteLink(a), siteLink(b), pagerLink(11)});
    const QPersistentModelIndex rowA = h.results.index(0);
    h.tickAndLoad({softLink(9), titleLink(a, u"A 工具"_s)});
    // The expected list is written as page 1 left it, plus the new row for link 9 at the end; the
    // replacement then puts the title into the first entry. The new row goes behind b although
    // page 2 names it before a.
    QCOMPARE(h.results.lines(),
             (QStringList{siteLink(a).text + u"<|>"_s + a, siteLink(b).text + u"<|>"_s + b, entryOf(softLink(9))})
                 .replaceInStrings(siteLink(a).text + u"<|>"_s + a, u"A 工具<|>"_s + a));
    QCOMPARE(changed, QList<QPersistentModelIndex>{rowA});
    QCOMPARE(rowA.row(), 0);
    QCOMPARE(removed.count(), 0);
    // The list shows each entry on one line; the entry itself keeps the link's line break.
    QVERIFY(h.results.lines().at(1).contains(u'\n'));
    QCOMPARE(h.results.data(h.results.index(1)).toString(), u"csdn.net https://download.csdn.net › soft<|>"_s + b);
    // The row's data: where it came from, and whether a heading titled it.
    QCOMPARE(h.results.at(0).page, 1);
    QVERIFY(h.results.at(0).titled);
    QCOMPARE(h.results.data(h.results.index(0), ResultList::TitledRole).toBool(), true);
    QCOMPARE(h.results.data(h.results.index(0), ResultList::TextRole).toString(), u"A 工具"_s);
    QCOMPARE(h.results.data(h.results.index(0), ResultList::AddressRole).toString(), a);
    // The page is the one that first listed the address: row 2 came with page 2, while row 0 still
    // says 1 although its title was found on page 2.
    QCOMPARE(h.results.data(h.results.index(2), ResultList::PageRole).toInt(), 2);
    QCOMPARE(h.results.data(h.results.index(1), ResultList::TitledRole).toBool(), false);
}

void TestPageWalk::caseVariantsKeptOnceFirstWins()
{
    SearchHarness h;
    // The heading flag is left out in these links, which means no heading, so none of the later
    // ones can retitle a row.
    const FakeLink first{.href = u"https://x.example/SOFT/A.HTM"_s, .text = u"Ärger Tool"_s};
    const FakeLink second{.href = u"https://x.example/soft/a.htm"_s, .text = u"ärger tool"_s};
    const FakeLink greek{.href = u"https://x.example/soft/g.htm"_s, .text = u"ΣΟΦΙΑ"_s};
    const FakeLink greekLower{.href = u"https://x.example/SOFT/G.htm"_s, .text = u"σοφια"_s};
    const FakeLink chinese{.href = u"https://x.example/soft/c.htm"_s, .text = u"下载"_s};
    // One row per address: another text for a listed address adds nothing.
    const FakeLink chineseOther{.href = u"https://x.example/SOFT/c.htm"_s, .text = u"下栽"_s};
    // Six links make three pairs, each with one address in two spellings, and the first link of
    // each pair supplies both text and address.
    h.walkFirstPage({first, second, greek, greekLower, chinese, chineseOther});
    QCOMPARE(h.results.lines(), (QStringList{entryOf(first), entryOf(greek), entryOf(chinese)}));
    QCOMPARE(h.status.tally(), tally(3));
}

void TestPageWalk::pageCompletingTwiceAddsNothing()
{
    SearchHarness h;
    // The timer is not advanced before the second completion, so page 11 is still in the queue and
    // the repeated walk has to recognise it there, as well as the two rows.
    h.walkFirstPage({pagerLink(11), softLink(1), softLink(2)});
    h.browser.reportComplete();
    QCOMPARE(h.pageQueue.lines(), QStringList{pagerLink(11).href});
    QCOMPARE(h.results.lines(), entriesOf({1, 2}));
    QCOMPARE(h.status.tally(), tally(2));
}

void TestPageWalk::emptyDocumentOnlyWritesTally()
{
    SearchHarness h;
    h.walkFirstPage({softLink(1), pagerLink(11), pagerLink(21)});
    // Takes page 11 from the queue and leaves page 21 in it. No content was set for that address,
    // so the document is empty.
    h.timer.advance(3000); // page 2: a document with no links
    // A marker: finding tally(1) afterwards proves that the empty page wrote the tally again,
    // rather than leaving the text from page 1.
    h.status.setTally(u"start"_s);
    h.browser.setRecordReads(true);
    // Page 1 has pumped events for its own links; only those of page 2 are to be counted.
    h.pumps = 0;
    h.browser.finishNavigation();
    QCOMPARE(h.results.count(), 1);
    QCOMPARE(h.pageQueue.count(), 1);
    QCOMPARE(h.status.tally(), tally(1));
    // The single read is the link count. With no links there is nothing more to read and no pump
    // either.
    QCOMPARE(h.browser.reads().size(), 1);
    QCOMPARE(h.pumps, 0);
}

void TestPageWalk::failingReadKeepsWhatWasAppended_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("no document yet") << u"no document"_s << QStringList{};
    // Indexes start at 0, so links 0, 1 and 2 are still read and give articles 1, 2 and 3.
    QTest::newRow("index past the end from link 3") << u"past end"_s << entriesOf({1, 2, 3});
    // The address of link 2 is read and passes, but its text fails before the row is added, so
    // article 3 is missing altogether instead of standing there without a text.
    QTest::newRow("link text of link 2") << u"text"_s << entriesOf({1, 2});
    QTest::newRow("a standard exception") << u"std"_s << entriesOf({1});
}

void TestPageWalk::failingReadKeepsWhatWasAppended()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, listed);

    SearchHarness h;
    // The tally is written after the last link. A walk that breaks off does not get there, so this
    // text must still stand at the end.
    h.status.setTally(u"earlier tally"_s);
    h.browser.setPage(searchAddress(u"a"_s), {softLink(1), softLink(2), softLink(3), softLink(4), softLink(5)});
    h.session.startSearch(u"a"_s);
    // The hooks have to be set before finishNavigation(), which makes the reads.
    if (failure == u"no document")
        h.browser.setReadHook([](Read kind, int) {
            if (kind == Read::LinkCount)
                throw BrowserError("no document");
        });
    else if (failure == u"past end")
        h.browser.failReadsFrom(3);
    else if (failure == u"text")
        h.browser.setReadHook([](Read kind, int index) {
            if (kind == Read::InnerText && index == 2)
                throw BrowserError("dispatch failed");
        });
    else
        h.browser.setReadHook([](Read, int index) {
            // The walk has to hold back other exceptions than BrowserError as well, or this one
            // would leave finishNavigation() and the completion tail would not run. Link 0 has
            // been listed by then.
            if (index == 1)
                throw std::runtime_error("anything");
        });

    h.browser.finishNavigation();

    QCOMPARE(h.results.lines(), listed);
    QCOMPARE(h.status.tally(), u"earlier tally"_s);
    // A failed read is not reported as an error; the search goes on with what it has.
    QVERIFY(h.errors.isEmpty());
    // The completion tail ran all the same.
    QVERIFY(h.timer.isEnabled());
    // The wait for the next page is the normal one, not shortened or lengthened by the failure.
    QCOMPARE(h.timer.interval(), 3000);
    QCOMPARE(h.status.activity(), done());
}

void TestPageWalk::eventsPumpedAfterEveryLink()
{
    SearchHarness h;
    QList<int> listedAtPump;
    // Set before the walk, since the pumps happen inside it. The row count at each pump shows how
    // far the list had got.
    h.onPump = [&](int) { listedAtPump << h.results.count(); };
    h.walkFirstPage({softLink(1), pagerLink(11), softLink(2), {u"about"_s, u"https://x.example/about"_s}});
    // One pump after each link, after that link's lines were appended.
    QCOMPARE(listedAtPump, (QList<int>{1, 1, 2, 2}));
}

// The tests need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestPageWalk)
#include "tst_pagewalk.moc"
