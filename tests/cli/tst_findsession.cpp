// kestrova-find's session on a scripted browser and a virtual clock: when a run ends, and what it prints
// and says.
#include "FakeBrowser.h"
#include "ManualPageTimer.h"
#include "cli/FindSession.h"
#include "cli/TerminalLine.h"
#include "search/EncodeQuery.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

namespace {

// The browser and timer pointers are plain views: the constructor gives both objects to the
// session, so they may be used only while the session lives. The session is declared last and so
// destroyed first, while the writers passed to it and the files under them still exist.
struct Find
{
    QTemporaryFile printed;
    QTemporaryFile said;
    std::optional<cli::LineWriter> out;
    std::optional<cli::LineWriter> messages;
    FakeBrowser* browser = new FakeBrowser;
    ManualPageTimer* timer = new ManualPageTimer;
    std::optional<cli::FindSession> session;

    explicit Find(int pageLimit, bool showProgress = false, cli::RowFormat format = cli::RowFormat::Urls)
    {
        printed.open();
        said.open();
        // handle() gives a usable descriptor only once the file is open, so both files are opened
        // before the writers are built on them.
        out.emplace(printed.handle());
        messages.emplace(said.handle());
        cli::FindOptions options;
        options.query = u"qt"_s;
        options.speedText = u"很慢"_s;
        options.pageLimit = pageLimit;
        options.format = format;
        options.searchHost = u"search.test"_s;
        session.emplace(options, *out, *messages, showProgress, std::unique_ptr<WebBrowser>(browser),
                        std::unique_ptr<PageTimer>(timer));
    }
    // The writer works on this file's own descriptor, so after a run the offset stands behind the
    // last byte written. Without the rewind the read would come back empty.
    static QByteArray readAll(QTemporaryFile& file)
    {
        file.seek(0);
        return file.readAll();
    }
};

FakeLink soft(int n)
{
    return {u"https://soft.example/soft/%1.htm"_s.arg(n), u"软件 %1"_s.arg(n)};
}

// The argument is the number of the first result on the page linked to: 11 for page 2, 21 for page
// 3. The same address is the key a test registers that page under, so link and page agree.
FakeLink pager(int first)
{
    return {u"https://search.test/search?q=qt&first=%1"_s.arg(first), QString::number(first)};
}

} // namespace

class TestFindSession : public QObject
{
    Q_OBJECT
private slots:
    void endsAsSoonAsTheLastPageIsWalked_data();
    void endsAsSoonAsTheLastPageIsWalked();
    void searchThatCannotStartSaysWhy();
    void progressIsOneLineWrittenOver();
    void interruptedProgressEndsItsLine();
    void progressFitsTheTerminal_data();
    void progressFitsTheTerminal();
};

// A limit of 0 means no limit. Of the two scripted pages, a limit of 1 walks the first with no
// tick; 0 needs one tick to reach the second.
void TestFindSession::endsAsSoonAsTheLastPageIsWalked_data()
{
    QTest::addColumn<int>("pageLimit");
    QTest::addColumn<int>("ticks"); // ticks the run needs: one a further page
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("one page asked for") << 1 << 0 << "https://soft.example/soft/1.htm\n"_ba;
    QTest::newRow("every page") << 0 << 1 << "https://soft.example/soft/1.htm\nhttps://soft.example/soft/2.htm\n"_ba;
}

void TestFindSession::endsAsSoonAsTheLastPageIsWalked()
{
    QFETCH(int, pageLimit);
    QFETCH(int, ticks);
    Find find(pageLimit);
    find.browser->setPage(SearchAddress(u"search.test"_s, u"qt"_s), {soft(1), pager(11)});
    // Page 2 has no pager, which is what gives the unlimited run its end.
    find.browser->setPage(pager(11).href, {soft(2)});
    QSignalSpy ended(&*find.session, &cli::FindSession::ended);
    find.session->start();
    find.browser->finishNavigation();
    for (int tick = 0; tick < ticks; ++tick) {
        // Checked before the clock moves: with a page still to come, the run must not have ended
        // yet.
        QVERIFY(ended.isEmpty());
        find.timer->advance(5000);
        find.browser->finishNavigation();
    }
    // No further tick: the run is over the moment its last page is walked.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toInt(), 0);
    QCOMPARE(find.timer->now(), qint64(ticks) * 5000);
    // A timer left running would mean that the session still waits for a tick after its end.
    QVERIFY(!find.timer->isEnabled());
    QTEST(Find::readAll(find.printed), "printed");
}

void TestFindSession::searchThatCannotStartSaysWhy()
{
    Find find(0);
    find.browser->setNavigateFails(true);
    // The spy is set up before start(), because a refused navigation ends the run inside that
    // call: no load is finished and no time passes before the count is checked.
    QSignalSpy ended(&*find.session, &cli::FindSession::ended);
    find.session->start();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toInt(), 1);
    const QByteArray said = Find::readAll(find.said);
    QVERIFY2(said.startsWith(u"kestrova-find: 查询失败：搜索地址无法载入 (https://search.test/search?q="_s.toUtf8()),
             said.constData());
    QVERIFY(said.contains("navigation refused"));
    QCOMPARE(Find::readAll(find.printed), QByteArray());
}

// On a terminal the progress is one line, written over in place; the status at the end takes its place and
// ends the line.
void TestFindSession::progressIsOneLineWrittenOver()
{
    Find find(0, true);
    find.browser->setPage(SearchAddress(u"search.test"_s, u"qt"_s), {soft(1), pager(11), pager(21)});
    find.browser->setPage(pager(11).href, {soft(2)});
    find.browser->setPage(pager(21).href, {soft(3)});
    QSignalSpy ended(&*find.session, &cli::FindSession::ended);
    find.session->start();
    find.browser->finishNavigation();
    for (int tick = 0; tick < 2; ++tick) {
        find.timer->advance(5000);
        find.browser->finishNavigation();
    }
    QCOMPARE(ended.count(), 1);
    const QByteArray said = Find::readAll(find.said);
    // The sequence is four bytes: a carriage return, then ESC [ K, which erases to the end of the
    // line. It comes at least three times for three pages; the exact number of updates is left
    // open.
    QVERIFY2(said.count("\r\x1b[K") >= 3, said.constData());
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.endsWith('\n'), said.constData());
    // What stays on the line is the run's end, said once.
    const QByteArray last = said.mid(said.lastIndexOf("\r\x1b[K") + 4);
    QVERIFY2(last.startsWith("kestrova-find: ") && last.count("kestrova-find:") == 1, said.constData());
    QCOMPARE(Find::readAll(find.printed),
             "https://soft.example/soft/1.htm\nhttps://soft.example/soft/2.htm\nhttps://soft.example/soft/3.htm\n"_ba);
}

// The interrupt comes between pages, with page 1 walked and page 2 waiting for its tick. The
// newline is needed so that whatever the terminal shows next does not land on the progress line.
void TestFindSession::interruptedProgressEndsItsLine()
{
    Find find(0, true);
    find.browser->setPage(SearchAddress(u"search.test"_s, u"qt"_s), {soft(1), pager(11)});
    find.session->start();
    find.browser->finishNavigation();
    find.session->interrupt();
    const QByteArray said = Find::readAll(find.said);
    QVERIFY2(said.startsWith("\r\x1b[K") && said.endsWith('\n') && said.count('\n') == 1, said.constData());
}

void TestFindSession::progressFitsTheTerminal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("shown");

    QTest::newRow("fits") << u"[1/2] 正在查询..."_s << 20 << u"[1/2] 正在查询..."_s;
    // Two ASCII letters and two wide characters take 2 + 2 * 2 = 6 columns, so nothing is cut.
    QTest::newRow("exactly") << u"ab正在"_s << 6 << u"ab正在"_s;
    // A Chinese character takes two columns: the cut never leaves half of one.
    QTest::newRow("cut between wide characters") << u"ab正在查询"_s << 6 << u"ab正…"_s;
    // The ellipsis takes one column: abcd and … fill the 5. In the row before, ab正… takes 2 + 2 +
    // 1 = 5 of 6, since 在 would fill the sixth and leave no room for the ellipsis.
    QTest::newRow("cut in ASCII") << u"abcdefgh"_s << 5 << u"abcd…"_s;
    QTest::newRow("width not known") << u"abcdefgh"_s << 0 << u"abcdefgh"_s;
}

// A progress line that wrapped could not be written over: it is cut to the terminal's width.
void TestFindSession::progressFitsTheTerminal()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, shown);
    QCOMPARE(cli::FitToColumns(text, columns), shown);
    // With 0 columns the text stays whole, so there is no width to hold it to.
    if (columns > 0)
        QVERIFY(cli::TerminalWidth(cli::FitToColumns(text, columns)) <= columns);
}

QTEST_GUILESS_MAIN(TestFindSession)
#include "tst_findsession.moc"
