/*
 * Starts kestrova-find as a child process and compares its rows, messages and exit status with
 * what a test expects, often with the requests that reached the server as well. A test first sets
 * up its pages or configuration folder, then starts the child through runFind() or a QProcess of
 * its own; waitFor() keeps the event loop turning so that the server in this process can answer,
 * and hands back a Finished. The replay tests pass a stored page with --from-file, so they need no
 * server except where a replay is compared with a served run. Helpers build the pages and
 * addresses, and the expected rows follow from their numbering. Routes and files must be in place
 * before the child starts.
 */
#include "ChildProcess.h"
#include "ChromiumTestHome.h"
#include "LocalEngine.h"
#include "ScriptedEngine.h"
#include "browser/BrowserTexts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace kestrova::test;

// kestrova-find as a script runs it: its own process, the engine's pages from a local server behind https,
// its rows, messages and exit status read from outside.
class TestKestrovaFind : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the test then runs
    // once for each row of it. Renaming one of a pair without the other leaves the test with no
    // rows to fetch.
    void helpAndVersion_data();
    void helpAndVersion();
    void usageError_data();
    void usageError();
    void format_data();
    void format();
    void pageLimit();
    void firstPageFails_data();
    void firstPageFails();
    void interruptedMidRun();
    void readerClosesThePipe();
    void enginesPageFiveDeep_data();
    void enginesPageFiveDeep();
    void allGoesOnPastAnEngineThatStops();
    void allNamesEveryEngineOfARow();
    void builtPagesRunOutAsTheEndOfTheResults_data();
    void builtPagesRunOutAsTheEndOfTheResults();
    void replayAgreesWithTheServedRun_data();
    void replayAgreesWithTheServedRun();
    void replayPager_data();
    void replayPager();
    void scriptedEngine_data();
    void scriptedEngine();
    void fallbackSaidOnce();
    void replayReadsOnlyAPage_data();
    void replayReadsOnlyAPage();
    void explainEachFixture_data();
    void explainEachFixture();
    void explainSaysWhatEachRuleFound();
    void engineListed();
    void fourthEngineFromAFile();
    void refusedFileSaid_data();
    void refusedFileSaid();
};

namespace {

// The status stays -1 when the child was killed or crashed. That is none of the exit codes the
// tests expect, so such a run cannot pass for a normal end.
struct Finished
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The child trusts the test certificate and asks no proxy, whatever the test's own environment says.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Environment names are case-sensitive outside Windows, so both spellings have to go. One left
    // behind could send the child's requests to a proxy, past the local engine.
    for (const QString& name :
         {u"http_proxy"_s, u"https_proxy"_s, u"all_proxy"_s, u"HTTP_PROXY"_s, u"HTTPS_PROXY"_s, u"ALL_PROXY"_s})
        environment.remove(name);
    environment.insert(u"SSL_CERT_FILE"_s, LocalEngine::certificateFile());
    // The window's stored choice, which kestrova-find follows too: these runs are the light browser's unless
    // they name Chromium.
    static QTemporaryDir settings;
    // The folder and the file are made once, on the first call, and shared by the later ones. The
    // file object closes when the lambda returns, so its bytes are written out before a child can
    // read them.
    static const bool written = [] {
        QDir().mkpath(settings.filePath(u"Kestrova"_s));
        QFile file(settings.filePath(u"Kestrova/Kestrova.conf"_s));
        return file.open(QIODevice::WriteOnly) && file.write("[browser]\nkind=light\n") > 0;
    }();
    // This function returns a value, so QVERIFY, which leaves through a bare return, cannot be
    // used. Going on would let the children run without the browser choice the tests count on.
    if (!written)
        qFatal("cannot write the child's settings");
    environment.insert(u"XDG_CONFIG_HOME"_s, settings.path());
    return environment;
}

// Waits in the event loop, so the server and the proxy of this process go on serving the child.
Finished waitFor(QProcess& process)
{
    Finished finished;
    // A child that has already ended skips the wait. Otherwise its state is looked at again as
    // events are handled, for at most 60,000 ms.
    if (process.state() != QProcess::NotRunning &&
        !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60'000)) {
        // A killed child needs no more answers from this process, so a blocking wait is enough
        // here. What it wrote so far is kept for the failure message, and the status stays -1.
        process.kill();
        process.waitForFinished();
        finished.out = process.readAllStandardOutput();
        finished.err = "(killed after 60 s) " + process.readAllStandardError();
        return finished;
    }
    // An exit code means something only after a normal exit; a crash keeps the -1.
    if (process.exitStatus() == QProcess::NormalExit)
        finished.status = process.exitCode();
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

// A run that ended otherwise than expected says how: its status and what it wrote.
QByteArray endOf(const Finished& finished)
{
    return "status " + QByteArray::number(finished.status) + "; standard output:\n" + finished.out +
           "\nstandard error:\n" + finished.err;
}

// Starts the child and returns at once, for a test that has to act while the run is going on. The
// caller keeps the process and passes it to waitFor() later.
void start(QProcess& process, const QStringList& arguments)
{
    process.setProcessEnvironment(childEnvironment());
    process.start(QStringLiteral(KESTROVA_FIND), arguments);
}

// configHome: the configuration folder the child reads its engine definitions under (XDG_CONFIG_HOME).
Finished runFind(const QStringList& arguments, const QString& configHome = {})
{
    QProcess process;
    QProcessEnvironment environment = childEnvironment();
    // This takes the place of the settings folder from childEnvironment(), stored browser choice
    // included: the child finds only what the test put under configHome.
    if (!configHome.isEmpty())
        environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTROVA_FIND), arguments);
    return waitFor(process);
}

// The two numbers are joined as digits, so article(1, 2) ends in 12.htm and article(2, 1) in
// 21.htm. That tells articles apart while both are single digits; (1, 11) and (11, 1) would both
// end in 111.htm.
QString article(int page, int result)
{
    return u"https://www.example.net/soft/%1%2.htm"_s.arg(page).arg(result);
}

// A result page shaped like the engine's, with its pager queuing pages 2 to `pages`. The first page's links
// try what a text can hold: a table (tabs and line breaks), kept blanks, quotes, the entry delimiter, an
// article listed twice and links that are no article.
QByteArray resultPage(int page, int pages)
{
    QString html = u"<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>下载 - 搜索</title>"
                   "</head><body><ol id=\"b_results\">\n"_s;
    // Both arguments go into the markup as they are, so a caller escapes what HTML needs escaped,
    // as in a&lt;|&gt;b. Passing both to one arg() call fills the two places in a single pass, so
    // a %1 inside an argument would stay as text.
    const auto result = [&html](const QString& href, const QString& text) {
        html += u"<li class=\"b_algo\"><div class=\"b_title\"><a href=\"%1\">%2</a></div>"
                "<div class=\"b_caption\"><p>摘要</p></div></li>\n"_s.arg(href, text);
    };
    result(article(page, 1), u"软件 %1-1 下载"_s.arg(page));
    // The first page lists seven links, and the tests expect five rows of them. The second listing
    // of 11.htm and the .php link give none, while the relative link ending in .HTML is kept and
    // printed with the engine's origin in front.
    if (page == 1) {
        result(article(1, 2), u"<table><tr><td>名称</td><td>版本 2.0</td></tr><tr><td>\"引号\" &amp; \\</td></tr>"
                              "</table>"_s);
        result(article(1, 3), u"<pre>多个   空格</pre>"_s);
        result(article(1, 4), u"a&lt;|&gt;b"_s);
        result(article(1, 1), u"软件 1-1 下载"_s);
        result(u"https://www.example.net/news/1.php"_s, u"新闻"_s);
        result(u"/soft/local1.HTML"_s, u"本站"_s);
    }
    html += u"<li class=\"b_pag\"><nav><ul>"_s;
    // Page 2 is linked as first=11 and page 3 as first=21. The pager is the same on each page, so
    // a page beyond the first links to itself as well. With pages at 1 the loop adds no link, and
    // the engine has a single page.
    for (int next = 2; next <= pages; ++next)
        html += u"<li><a class=\"b_widePag sb_bp\" href=\"/search?q=%E4%B8%8B%E8%BD%BD&amp;first="_s +
                QString::number((next - 1) * 10 + 1) + u"&amp;FORM=PERE\">"_s + QString::number(next) + u"</a></li>"_s;
    html += u"</ul></nav></li></ol></body></html>\n"_s;
    return html.toUtf8();
}

// Turns the pager's number back into a page: first=11 gives 11 / 10 + 1 = 2 and first=21 gives 3.
// The first search carries no such key; the empty value converts to 0 and gives page 1.
int pageOf(const HttpRequest& request)
{
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    return query.queryItemValue(u"first"_s).toInt() / 10 + 1;
}

// The local engine: a server with `pages` result pages and the TLS proxy in front of it.
// The local engine serving `pages` result pages of the same shape.
struct ResultEngine : LocalEngine
{
    explicit ResultEngine(int pages)
    {
        // The handler runs long after the constructor has returned, so it holds its own copy of
        // pages. A test that needs other answers puts its own handler on the same path before it
        // starts the child.
        server.route("/search", [pages](const HttpRequest& request) {
            return HttpResponse::html(resultPage(pageOf(request), pages));
        });
    }
    // Counts requests, not different pages: a page asked for twice counts twice, so the tests
    // notice a repeated load too.
    int pagesRequested() const { return server.requestCount("/search"); }
};

} // namespace

void TestKestrovaFind::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("start");

    // The program's name, not the path it was started by.
    QTest::newRow("--help") << QStringList{u"--help"_s} << "Usage: kestrova-find [options] words..."_ba;
    // The help wins over the word beside it: with a search host nowhere set up here, the run still
    // has to end with status 0.
    QTest::newRow("-h with words") << QStringList{u"office"_s, u"-h"_s} << "Usage: kestrova-find [options]"_ba;
    QTest::newRow("--help-all") << QStringList{u"--help-all"_s} << "Usage: kestrova-find [options]"_ba;
    // The newline makes the version exact: without it a longer version that begins the same way
    // would pass as well.
    QTest::newRow("--version") << QStringList{u"--version"_s} << "kestrova-find " KESTROVA_VERSION "\n"_ba;
}

void TestKestrovaFind::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    const Finished finished = runFind(arguments);
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    QFETCH(QByteArray, start);
    QVERIFY2(finished.out.startsWith(start), finished.out.constData());
    // Help that was asked for is output, not a complaint, so it goes to standard output and leaves
    // standard error empty.
    QCOMPARE(finished.err, QByteArray());
    if (start.startsWith("Usage: ")) {
        // Each option's default, and what each exit status means.
        for (const QByteArray& said :
             {"Default: 中等."_ba, "Default: tsv."_ba, "Default: bing."_ba, "Default: every page"_ba,
              "Exit status:\n  0 "_ba, "\n  2 "_ba, "\n  130 "_ba, "\n  141 "_ba})
            QVERIFY2(finished.out.contains(said), said.constData());
    }
}

void TestKestrovaFind::usageError_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no words") << QStringList{};
    // Blanks would go to the engine as a search for nothing.
    QTest::newRow("blank words") << QStringList{u"   "_s};
    QTest::newRow("empty and white space") << QStringList{QString(), u" \t"_s};
    QTest::newRow("options, no words") << QStringList{u"--speed"_s, u"fast"_s};
    QTest::newRow("unknown option") << QStringList{u"--colour"_s, u"x"_s};
    QTest::newRow("bad speed") << QStringList{u"--speed=turbo"_s, u"x"_s};
    // A count of 0 is refused; every page is what a run gets by leaving the option out, as the
    // help's default says.
    QTest::newRow("bad page count") << QStringList{u"--pages"_s, u"0"_s, u"x"_s};
    QTest::newRow("bad format") << QStringList{u"--format"_s, u"xml"_s, u"x"_s};
    // A slash would end the host and begin the path of the search address.
    QTest::newRow("bad host") << QStringList{u"--host"_s, u"a/b"_s, u"x"_s};
}

void TestKestrovaFind::usageError()
{
    // Refused before anything is asked of the network: nothing listens here.
    QFETCH(QStringList, arguments);
    const Finished finished = runFind(arguments);
    QCOMPARE(finished.status, 2);
    QCOMPARE(finished.out, QByteArray());
    // The message opens with the program's name and closes with the hint. The reason between them
    // is left open, so its wording can change without touching this test.
    QVERIFY2(finished.err.startsWith("kestrova-find: "), finished.err.constData());
    QVERIFY(finished.err.endsWith("Try 'kestrova-find --help' for more information.\n"));
}

void TestKestrovaFind::format_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected"); // {o} stands for the local engine's origin

    // A tab parts the fields and a newline the rows, so those inside a text become blanks: the
    // table's cells and lines come out as 名称 版本 2.0 "引号" & \. The three blanks of the pre element
    // stay three.
    QTest::newRow("tsv, the default") << QStringList{}
                                      << "软件 1-1 下载\thttps://www.example.net/soft/11.htm\n"
                                         "名称 版本 2.0 \"引号\" & \\\thttps://www.example.net/soft/12.htm\n"
                                         "多个   空格\thttps://www.example.net/soft/13.htm\n"
                                         "a<|>b\thttps://www.example.net/soft/14.htm\n"
                                         "本站\t{o}/soft/local1.HTML\n"
                                         "软件 2-1 下载\thttps://www.example.net/soft/21.htm\n"_ba;
    QTest::newRow("lines") << QStringList{u"--format"_s, u"lines"_s}
                           << "软件 1-1 下载<|>https://www.example.net/soft/11.htm\n"
                              "名称 版本 2.0 \"引号\" & \\<|>https://www.example.net/soft/12.htm\n"
                              "多个 空格<|>https://www.example.net/soft/13.htm\n"
                              "a<|>b<|>https://www.example.net/soft/14.htm\n"
                              "本站<|>{o}/soft/local1.HTML\n"
                              "软件 2-1 下载<|>https://www.example.net/soft/21.htm\n"_ba;
    // JSON keeps the text as the page gave it, with the tab and the newline escaped. The output is
    // compared byte for byte, so the order of the keys, which is alphabetical, counts too.
    QTest::newRow("json")
        << QStringList{u"--format=json"_s}
        << R"({"address":"https://www.example.net/soft/11.htm","engine":"bing","engines":["bing"],"page":1,"text":"软件 1-1 下载"})"
           "\n"
           R"({"address":"https://www.example.net/soft/12.htm","engine":"bing","engines":["bing"],"page":1,"text":"名称\t版本 2.0\n\"引号\" & \\"})"
           "\n"
           R"({"address":"https://www.example.net/soft/13.htm","engine":"bing","engines":["bing"],"page":1,"text":"多个   空格"})"
           "\n"
           R"({"address":"https://www.example.net/soft/14.htm","engine":"bing","engines":["bing"],"page":1,"text":"a<|>b"})"
           "\n"
           R"({"address":"{o}/soft/local1.HTML","engine":"bing","engines":["bing"],"page":1,"text":"本站"})"
           "\n"
           R"({"address":"https://www.example.net/soft/21.htm","engine":"bing","engines":["bing"],"page":2,"text":"软件 2-1 下载"})"
           "\n"_ba;
    QTest::newRow("urls") << QStringList{u"--urls"_s}
                          << "https://www.example.net/soft/11.htm\n"
                             "https://www.example.net/soft/12.htm\n"
                             "https://www.example.net/soft/13.htm\n"
                             "https://www.example.net/soft/14.htm\n"
                             "{o}/soft/local1.HTML\n"
                             "https://www.example.net/soft/21.htm\n"_ba;
}

// No page limit is given, so the run must find by itself that the second page is the last: two
// requests, five rows from page 1 and one from page 2.
void TestKestrovaFind::format()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    ResultEngine engine(2);
    QVERIFY(engine.listen());
    const Finished finished =
        runFind(arguments + QStringList{u"--host"_s, engine.host(), u"--speed"_s, u"fast"_s, u"下载"_s});
    // QVERIFY2 is used for the status because a bare comparison would show two numbers; endOf()
    // adds what the child wrote, which usually holds the cause.
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    // The engine's origin is known only once it listens, so {o} is filled in here and not in the
    // table.
    QCOMPARE(finished.out, expected.replace("{o}", "https://" + engine.host().toUtf8()));
    // Standard error is no terminal here: no progress, no status.
    QCOMPARE(finished.err, QByteArray());
    QCOMPARE(engine.pagesRequested(), 2);
}

// The pager offers four pages and the run may take two. The request count shows that the third was
// not loaded at all, which the rows alone could not prove. The speed is given by its Chinese name
// here and by its English one in the other runs.
void TestKestrovaFind::pageLimit()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    ResultEngine engine(4);
    QVERIFY(engine.listen());
    const Finished finished =
        runFind({u"--urls"_s, u"--pages"_s, u"2"_s, u"--host"_s, engine.host(), u"--speed"_s, u"极快"_s, u"下载"_s});
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    QCOMPARE(finished.out, "https://www.example.net/soft/11.htm\n"
                           "https://www.example.net/soft/12.htm\n"
                           "https://www.example.net/soft/13.htm\n"
                           "https://www.example.net/soft/14.htm\n"
                           "https://" +
                               engine.host().toUtf8() +
                               "/soft/local1.HTML\n"
                               "https://www.example.net/soft/21.htm\n");
    QCOMPARE(engine.pagesRequested(), 2);
}

void TestKestrovaFind::firstPageFails_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("reason"); // a piece of the one line on standard error

    QTest::newRow("connection refused") << true << "查询失败"_ba;
    QTest::newRow("HTTP 503") << false << "503"_ba;
}

void TestKestrovaFind::firstPageFails()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(bool, refused);
    QFETCH(QByteArray, reason);
    ResultEngine engine(2);
    // The error page carries a link that would count as an article. Standard output must stay
    // empty all the same: the body of a failed answer gives no rows.
    HttpResponse unavailable = HttpResponse::html("<!DOCTYPE html><title>busy</title><a href=\"/soft/1.htm\">x</a>");
    unavailable.status = 503;
    engine.server.route("/search", unavailable);
    QVERIFY(engine.listen());
    QString host = engine.host();
    // The server listens just long enough to be given a free port. It is destroyed at the end of
    // this block, after its number has been copied into host, so the child connects to a port that
    // nothing serves.
    if (refused) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        host = u"127.0.0.1:%1"_s.arg(closed.serverPort());
    }

    // --quiet holds back progress, never the reason a run failed.
    const Finished finished = runFind({u"--quiet"_s, u"--host"_s, host, u"--speed"_s, u"fast"_s, u"下载"_s});
    QCOMPARE(finished.status, 1);
    QCOMPARE(finished.out, QByteArray());
    QVERIFY(finished.err.endsWith('\n'));
    // The last newline is cut off first, or split() would add an empty piece at the end: one line
    // would count as two, and last() would be empty.
    const QList<QByteArray> lines = finished.err.chopped(1).split('\n');
    QVERIFY2(lines.last().startsWith("kestrova-find: ") && lines.last().contains(reason), finished.err.constData());
    // The reason alone: nothing from the network layer ahead of it.
    QCOMPARE(lines.size(), 1);
}

void TestKestrovaFind::interruptedMidRun()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    if (const char* reason = NoConsoleInterrupt())
        QSKIP(reason);
    // The second page never answers: Ctrl+C comes while it loads.
    ResultEngine engine(3);
    // Takes the place of the handler that ResultEngine set. Page 1 comes whole with links to pages
    // 2 and 3; a request for another page is left without an answer.
    engine.server.route("/search", [](const HttpRequest& request) {
        return pageOf(request) == 1 ? HttpResponse::html(resultPage(1, 3)) : HttpResponse::stalled();
    });
    QVERIFY(engine.listen());
    QProcess process;
    // Has to come before the start, since it sets up the process that is about to be started.
    QVERIFY(PrepareInterrupt(process));
    start(process, {u"--host"_s, engine.host(), u"--speed"_s, u"fast"_s, u"下载"_s});
    // The second request can go out only after page 1 has been read for its pager, so at this
    // point the run is waiting for page 2. The macro handles events while it waits, which lets the
    // server answer. An interrupt sent earlier could arrive before there are any rows.
    QTRY_COMPARE_WITH_TIMEOUT(engine.pagesRequested(), 2, 30'000);
    QVERIFY(SendInterrupt(process));

    const Finished finished = waitFor(process);
    // 130 is the shell's convention for a program ended by Ctrl+C: 128 plus 2, the number of
    // SIGINT.
    QCOMPARE(finished.status, 130);
    // Every row of the first page, each whole, and nothing after them.
    QCOMPARE(finished.out, "软件 1-1 下载\thttps://www.example.net/soft/11.htm\n"
                           "名称 版本 2.0 \"引号\" & \\\thttps://www.example.net/soft/12.htm\n"
                           "多个   空格\thttps://www.example.net/soft/13.htm\n"
                           "a<|>b\thttps://www.example.net/soft/14.htm\n"
                           "本站\thttps://" +
                               engine.host().toUtf8() + "/soft/local1.HTML\n");
    QCOMPARE(finished.err, QByteArray());
    // Still two: the interrupt did not make the run go on to the third page.
    QCOMPARE(engine.pagesRequested(), 2);
}

void TestKestrovaFind::readerClosesThePipe()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    // head takes the first row and goes; the next rows written find no reader.
    if (const char* reason = NoPosixShell())
        QSKIP(reason);
    ResultEngine engine(4);
    QVERIFY(engine.listen());
    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    // The word bash after the script becomes $0, and what follows becomes "$@", the command to
    // run. A pipeline's own status is that of its last command, here head, so the script leaves
    // with PIPESTATUS[0], the status of kestrova-find. The arguments are passed separately and
    // need no quoting inside the script.
    process.start(u"bash"_s,
                  {u"-c"_s, u"\"$@\" | head -n 1; exit \"${PIPESTATUS[0]}\""_s, u"bash"_s,
                   QStringLiteral(KESTROVA_FIND), u"--host"_s, engine.host(), u"--speed"_s, u"fast"_s, u"下载"_s});
    const Finished finished = waitFor(process);
    QCOMPARE(finished.out, "软件 1-1 下载\thttps://www.example.net/soft/11.htm\n"_ba);
    // Ended by the first write that failed, quietly and with the status a killed writer has. Whether that
    // write is one of page 1's later rows or page 2's depends on when head goes (the pipe buffers a few
    // rows): either way the run stops there, and the third page is never asked for.
    QCOMPARE(finished.status, 141);
    QCOMPARE(finished.err, QByteArray());
    QVERIFY2(engine.pagesRequested() >= 1 && engine.pagesRequested() <= 2,
             QByteArray::number(engine.pagesRequested()).constData());
}

namespace {

// The path is relative to the search fixtures, such as so/results.html. A missing file ends the
// whole test program: an empty page served in its place could pass for an engine without results.
QByteArray engineFixture(const QString& path)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

// A key that is missing or holds no number gives 0. The callers take that as page 1, because an
// engine's first address carries no page number.
int queryNumber(const HttpRequest& request, const QString& key)
{
    return QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
        .queryItemValue(key)
        .toInt();
}

// 360 Search at /s and Sogou at /web on one local engine: page 1 from the fixture, later pages page 2 with
// addresses of their own.
void serveEngines(LocalEngine& engine)
{
    for (const auto& [path, name, key] :
         {std::tuple{QByteArray("/s"), u"so"_s, u"pn"_s}, std::tuple{QByteArray("/web"), u"sogou"_s, u"page"_s}}) {
        // Name and key are copied into the handler, which is called after this loop has gone on
        // and ended.
        engine.server.route(path, [name, key](const HttpRequest& request) {
            const int number = queryNumber(request, key);
            if (number <= 1)
                return HttpResponse::html(engineFixture(name + u"/results.html"_s));
            // One stored page stands for the second page and those after it, so its addresses are
            // made different by number: on page 3, /soft/ becomes /soft/p3-. Unchanged, the pages
            // would repeat each other's articles, and repeated rows or a repeated page would spoil
            // the counts.
            QByteArray page = engineFixture(name + u"/page2.html"_s);
            return HttpResponse::html(page.replace("/soft/", "/soft/p" + QByteArray::number(number) + "-"));
        });
    }
}

QList<QJsonObject> jsonRows(const QByteArray& out)
{
    // The output holds one object a line, and its last newline leaves an empty piece that is
    // skipped. A line that is no JSON object still adds an empty one, so it shows up in the number
    // of rows and fails the checks on their values.
    QList<QJsonObject> rows;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            rows.append(QJsonDocument::fromJson(line).object());
    return rows;
}

// The address a run asks for the first page of "下载" on an engine.
QString firstPageAddress(const QString& engine, const QString& host)
{
    // A name other than so and sogou gets Bing's path. The address has to be the one the served
    // run asked for, host included, because relative links on the page are resolved against it.
    const QString path = engine == u"so" ? u"/s?q="_s : engine == u"sogou" ? u"/web?query="_s : u"/search?q="_s;
    return u"https://"_s + host + path + u"%E4%B8%8B%E8%BD%BD"_s;
}

} // namespace

void TestKestrovaFind::enginesPageFiveDeep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("360 Search, through its pager") << u"so"_s << QByteArray("/s");
    QTest::newRow("Sogou, through built addresses") << u"sogou"_s << QByteArray("/web");
}

// The two engines reach page 5 in different ways, one by following the links on its pages and one
// by counting up in the address. The checks are the same for both.
void TestKestrovaFind::enginesPageFiveDeep()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    LocalEngine local;
    QVERIFY(local.listen());
    serveEngines(local);
    const Finished finished = runFind({u"--engine"_s, engine, u"--pages"_s, u"5"_s, u"--format"_s, u"json"_s,
                                       u"--host"_s, local.host(), u"--speed"_s, u"fast"_s, u"下载"_s});
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    QCOMPARE(local.server.requestCount(path), 5);
    // The count for the path and the count of all requests are both 5, so the run loaded nothing
    // beside the five result pages, not even a redirect to learn where it leads.
    QCOMPARE(local.server.requests().size(), 5);
    const QList<QJsonObject> rows = jsonRows(finished.out);
    // That makes 3 + 8 = 11 rows.
    QCOMPARE(rows.size(), 3 + 2 * 4); // page 1's articles, then two of each later page
    for (const QJsonObject& row : rows) {
        QCOMPARE(row.value(u"engine"_s).toString(), engine);
        // True addresses, never the engine's redirect.
        QVERIFY(!row.value(u"address"_s).toString().contains(u"/link?"_s));
    }
    QCOMPARE(rows.last().value(u"page"_s).toInt(), 5);
    // The last row comes from page 5 and carries that page's own address, so the rows follow the
    // order of the pages.
    QVERIFY(rows.last().value(u"address"_s).toString().contains(u"/soft/p5-"_s));
}

void TestKestrovaFind::builtPagesRunOutAsTheEndOfTheResults_data()
{
    QTest::addColumn<QString>("lastPage"); // what Sogou answers for page 6
    QTest::newRow("a page that says nothing") << u"so/empty.html"_s;
    QTest::newRow("its no-results notice") << u"sogou/noresults.html"_s;
    QTest::newRow("its no-results words alone") << u"sogou/noresults-words.html"_s;
}

// Sogou's built pages run off the end of its results at page 6: a finished run, not an engine that would
// not answer.
void TestKestrovaFind::builtPagesRunOutAsTheEndOfTheResults()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QString, lastPage);
    LocalEngine local;
    QVERIFY(local.listen());
    local.server.route("/web", [lastPage](const HttpRequest& request) {
        const int number = queryNumber(request, u"page"_s);
        // Pages 1 to 5 hold results and page 6 is the first without. The answer stays the same for
        // later numbers, so a run that went on past page 6 would show in the request count.
        if (number >= 6)
            return HttpResponse::html(engineFixture(lastPage));
        if (number <= 1)
            return HttpResponse::html(engineFixture(u"sogou/results.html"_s));
        QByteArray page = engineFixture(u"sogou/page2.html"_s);
        return HttpResponse::html(page.replace("/soft/", "/soft/p" + QByteArray::number(number) + "-"));
    });
    const Finished finished = runFind({u"--engine"_s, u"sogou"_s, u"--format"_s, u"json"_s, u"--host"_s, local.host(),
                                       u"--speed"_s, u"fast"_s, u"下载"_s});
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    // Page 6 has to be asked for, since built addresses do not tell where the results end. Page 7
    // must not be.
    QCOMPARE(local.server.requestCount("/web"), 6);
    QCOMPARE(jsonRows(finished.out).size(), 3 + 2 * 4);
    // The messages about an engine that gives no result page begin with this word, so its absence
    // shows that the end was not reported as a failure.
    QVERIFY2(!finished.err.contains("搜索引擎"), finished.err.constData());
}

// Bing serves page 1 again for page 2, 360 Search pages through, Sogou redirects to its check: the run goes
// on past each engine that stops, and lists every engine's rows in turn.
void TestKestrovaFind::allGoesOnPastAnEngineThatStops()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    LocalEngine local;
    QVERIFY(local.listen());
    serveEngines(local);
    // The same page answers for first=11 as well. The run sees that page 2 brings page 1's rows
    // again and stops there: two requests, five rows.
    local.server.route("/search", HttpResponse::html(resultPage(1, 2)));
    // The redirect leads to the server's plain port, where a visit would be counted. The run takes
    // the redirect itself as the sign to stop, so the check page's count stays 0.
    local.server.route("/web", HttpResponse::redirect("http://127.0.0.1:" + QByteArray::number(local.server.port()) +
                                                      "/antispider/?from=%2Fweb"));
    const Finished finished = runFind({u"--engine"_s, u"all"_s, u"--format"_s, u"json"_s, u"--host"_s, local.host(),
                                       u"--speed"_s, u"fast"_s, u"下载"_s});
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    QCOMPARE(local.server.requestCount("/search"), 2);
    QCOMPARE(local.server.requestCount("/s"), 5);
    QCOMPARE(local.server.requestCount("/web"), 1);
    QCOMPARE(local.server.requestCount("/antispider/"), 0);
    QStringList engines;
    for (const QJsonObject& row : jsonRows(finished.out))
        engines << row.value(u"engine"_s).toString();
    // Five rows of Bing, then 3 + 2 * 4 = 11 of 360 Search, and none of Sogou. The status is 0
    // although two of the three engines stopped early.
    QCOMPARE(engines, QStringList(5, u"bing"_s) + QStringList(3 + 2 * 4, u"so"_s));
}

// A JSON row of an "all" run names the first engine that listed its address and every one that did.
void TestKestrovaFind::allNamesEveryEngineOfARow()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    LocalEngine local;
    QVERIFY(local.listen());
    local.server.route("/search", HttpResponse::html(resultPage(2, 1))); // 21.htm alone
    // Builds a page by repeating one engine's own markup for each number, with article(2, number)
    // as the link. The template is copied in each round, because replace() changes the array it is
    // called on.
    const auto page = [](const char* item, const QList<int>& numbers) {
        QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>";
        for (const int number : numbers)
            html += QByteArray(item).replace("%1", article(2, number).toUtf8());
        return html + "</body></html>";
    };
    local.server.route("/s", HttpResponse::html(page(R"(<li class="res-list"><h3 class="res-title">)"
                                                     R"(<a href="%1">t</a></h3></li>)",
                                                     {9, 1})));
    local.server.route("/web", HttpResponse::html(page(R"(<div class="vrwrap"><h3 class="vr-title">)"
                                                       R"(<a href="%1">t</a></h3></div>)",
                                                       {1, 9})));
    // One page an engine is enough here, as the three lists already overlap.
    const Finished finished = runFind({u"--engine"_s, u"all"_s, u"--pages"_s, u"1"_s, u"--format"_s, u"json"_s,
                                       u"--host"_s, local.host(), u"--speed"_s, u"fast"_s, u"下载"_s});
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    QStringList rows;
    for (const QJsonObject& row : jsonRows(finished.out)) {
        QStringList engines;
        for (const QJsonValue& engine : row.value(u"engines"_s).toArray())
            engines << engine.toString();
        rows << row.value(u"address"_s).toString() + u' ' + row.value(u"engine"_s).toString() + u' ' +
                    engines.join(u',');
    }
    // Five listings make two rows. 21.htm is in all three lists and belongs to Bing, which comes
    // first in the run; 29.htm is missing there and belongs to 360 Search. The first row already
    // names Sogou, so it cannot be written until the last engine has been read.
    QCOMPARE(rows, (QStringList{article(2, 1) + u" bing bing,so,sogou"_s, article(2, 9) + u" so so,sogou"_s}));
}

void TestKestrovaFind::replayAgreesWithTheServedRun_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("fixture");

    const QList<std::tuple<QString, QByteArray, QString>> engines{
        {u"bing"_s, "/search", u"bing"_s}, {u"so"_s, "/s", u"so"_s}, {u"sogou"_s, "/web", u"sogou"_s}};
    for (const auto& [engine, path, folder] : engines) {
        // The folder is read when the test runs, so a page added to it is tested with no change
        // here. Sorting by name keeps the order of the rows the same on each machine.
        const QDir dir(QStringLiteral(KESTROVA_TEST_DATA "/search/") + folder);
        for (const QString& name : dir.entryList({u"*.html"_s}, QDir::Files, QDir::Name))
            QTest::addRow("%s %s", qPrintable(engine), qPrintable(name)) << engine << path << folder + u'/' + name;
    }
}

// Every fixture, served as an engine's first page and replayed from the file: the same rows, the same words.
void TestKestrovaFind::replayAgreesWithTheServedRun()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    QFETCH(QString, fixture);
    LocalEngine local;
    QVERIFY(local.listen());
    // The fixture answers for any page number on this path; the limit of one page below keeps the
    // run from asking for a second.
    local.server.route(path, HttpResponse::html(engineFixture(fixture)));
    const Finished served = runFind({u"--engine"_s, engine, u"--pages"_s, u"1"_s, u"--format"_s, u"json"_s, u"--host"_s,
                                     local.host(), u"--speed"_s, u"fast"_s, u"下载"_s});
    QCOMPARE(local.server.requestCount(path), 1);
    // Noted before the replay starts, so that a request made by the replay would show up as a
    // difference.
    const int requests = local.server.requests().size();
    const Finished replayed = runFind({u"--engine"_s, engine, u"--format"_s, u"json"_s, u"--from-file"_s,
                                       QStringLiteral(KESTROVA_TEST_DATA "/search/") + fixture, u"--address"_s,
                                       firstPageAddress(engine, local.host())});
    QCOMPARE(local.server.requests().size(), requests); // the replay loads nothing
    QCOMPARE(replayed.out, served.out);
    // Some fixtures are checks or pages without results, whose runs may fail. The replay then has
    // to fail in the same way: same status, and something on standard error exactly when the
    // served run said something.
    QCOMPARE(replayed.status, served.status);
    QCOMPARE(replayed.err.isEmpty(), served.err.isEmpty());
}

void TestKestrovaFind::replayPager_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("next");

    const QString so = u"https://www.so.com/s?q=kestrova"_s;
    const QString sogou = u"https://www.sogou.com/web?query=kestrova"_s;
    QStringList soPager;
    // arg() fills the lowest-numbered place marker. The encoded query contains %8, as part of %8B,
    // which could pass for one; it stays because %1 is lower. A second arg() on this string would
    // break the query.
    for (int page = 2; page <= 5; ++page)
        soPager << u"https://www.so.com/s?q=kestrova+%E4%B8%8B%E8%BD%BD&pn=%1&psid=5b1e0c6f9a&src=srp_paging&fr=none"_s
                       .arg(page);
    QStringList soBuilt;
    QStringList sogouBuilt;
    // Nine addresses, 2 to 10: with the page being replayed that makes the ten pages a run may
    // have.
    for (int page = 2; page <= 10; ++page) {
        soBuilt << so + u"&pn=%1"_s.arg(page);
        sogouBuilt << sogou + u"&page=%1"_s.arg(page);
    }
    // Counting goes on from the page replayed: from page 2 the nine addresses are 3 to 11, not 2
    // to 10.
    QStringList sogouFromPageTwo;
    for (int page = 3; page <= 11; ++page)
        sogouFromPageTwo << sogou + u"&page=%1"_s.arg(page);
    QTest::newRow("360, its pager") << u"so"_s << u"so/results.html"_s << so << soPager;
    QTest::newRow("360 with no pager: built") << u"so"_s << u"so/results-nopager.html"_s << so << soBuilt;
    QTest::newRow("sogou: built") << u"sogou"_s << u"sogou/results.html"_s << sogou << sogouBuilt;
    QTest::newRow("sogou page 2 replayed: built on from it")
        << u"sogou"_s << u"sogou/page2.html"_s << sogou + u"&page=2"_s << sogouFromPageTwo;
    // A check page gives no next page at all, even for an engine whose addresses are built by
    // counting.
    QTest::newRow("sogou check: nothing") << u"sogou"_s << u"sogou/antispider.html"_s << sogou << QStringList{};
    // Page 3 links to itself (under a fragment) and to page 2 twice: each page once, never page 3.
    QTest::newRow("360 page 3: never itself")
        << u"so"_s << u"so/page3.html"_s << so + u"&pn=3"_s << QStringList{soPager.at(0), soPager.at(2), soPager.at(3)};
    // Results whose true address or link is a page of the engine's own are results, not pages to load.
    QTest::newRow("360 results at its own pages") << u"so"_s << u"so/results-own-pages.html"_s << so << soPager;
    QTest::newRow("bing results at its own pages")
        << u"bing"_s << u"bing/results-own-pages.html"_s << u"https://cn.bing.com/search?q=kestrova"_s
        << QStringList{u"https://cn.bing.com/search?q=kestrova+%E4%B8%8B%E8%BD%BD&first=11&FORM=PERE"_s,
                       u"https://cn.bing.com/search?q=kestrova+%E4%B8%8B%E8%BD%BD&first=21&FORM=PERE"_s};
    // The fixture's pager reaches page 15, and the list is cut after page 10.
    QStringList soTen;
    for (int page = 2; page <= 10; ++page)
        soTen << u"https://www.so.com/s?q=kestrova+%E4%B8%8B%E8%BD%BD&pn=%1&psid=5b1e0c6f9a&src=srp_paging&fr=none"_s
                     .arg(page);
    QTest::newRow("360 pager to page 15: ten pages at most")
        << u"so"_s << u"so/results-long-pager.html"_s << so << soTen;
    QTest::newRow("bing, its pager")
        << u"bing"_s << u"bing/results.html"_s << u"https://cn.bing.com/search?q=kestrova"_s
        << QStringList{u"https://cn.bing.com/search?q=kestrova+%E4%B8%8B%E8%BD%BD&first=11&FORM=PERE"_s,
                       u"https://cn.bing.com/search?q=kestrova+%E4%B8%8B%E8%BD%BD&first=21&FORM=PERE"_s};
}

void TestKestrovaFind::replayPager()
{
    QFETCH(QString, engine);
    QFETCH(QString, fixture);
    QFETCH(QString, address);
    QFETCH(QStringList, next);
    // No engine is started and no TLS is needed, because a replay reads its page from the file.
    const Finished finished =
        runFind({u"--engine"_s, engine, u"--pager"_s, u"--from-file"_s,
                 QStringLiteral(KESTROVA_TEST_DATA "/search/") + fixture, u"--address"_s, address});
    QStringList printed = QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts);
    // The lists are compared as they are, so the order of the pages and a page named twice matter
    // too.
    QCOMPARE(printed, next);
    // With no next page to print the run ends with 1, so a script can tell that case from the
    // status alone.
    QCOMPARE(finished.status, next.isEmpty() ? 1 : 0);
}

void TestKestrovaFind::scriptedEngine_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<int>("pages"); // listed
    QTest::newRow("chromium runs the script: five pages") << u"chromium"_s << ScriptedEngine::pages;
    // Without the script, the request for page 2 is answered with page 1 again. Its rows are known
    // already, so the run ends with the rows of one page.
    QTest::newRow("light runs none: page 1 again") << u"light"_s << 1;
}

// An engine that serves its later pages only to a client that ran page 1's script.
void TestKestrovaFind::scriptedEngine()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QString, browser);
    QFETCH(int, pages);
    if (browser == u"chromium"_s) {
        // prepare() gives a text saying why Chromium cannot be used here, and an empty one when it
        // can. The row for the light browser does not ask, so it runs on a machine without
        // Chromium too.
        if (const QString unusable = ChromiumTestHome::prepare(); !unusable.isEmpty())
            QSKIP(qPrintable(unusable));
    }
    ScriptedEngine engine;
    engine.routes();
    QVERIFY(engine.listen());
    // The browser is named on the command line in both rows, which takes precedence over the
    // stored choice that childEnvironment() writes.
    const Finished finished = runFind({u"--browser"_s, browser, u"--format"_s, u"lines"_s, u"--host"_s, engine.host(),
                                       u"--speed"_s, u"fast"_s, ScriptedEngine::query()});
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    QStringList expected;
    for (int page = 1; page <= pages; ++page)
        expected << ScriptedEngine::rowsOf(page);
    QCOMPARE(QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts), expected);
    // The engine's home page first, once.
    QCOMPARE(engine.server.requestCount("/"), 1);
    // The home page has to come before the search, and the count shows that the later pages did
    // not bring it up again.
    QCOMPARE(engine.server.requests().first().path(), QByteArray("/"));
}

void TestKestrovaFind::fallbackSaidOnce()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    ScriptedEngine engine;
    engine.routes();
    QVERIFY(engine.listen());
    QProcess process;
    QProcessEnvironment environment = childEnvironment();
    // Names a program that does not exist, so Chromium is not found even on a machine that has it.
    // The process is set up by hand because runFind() can change nothing but the configuration
    // folder.
    environment.insert(u"KESTROVA_CHROMIUM"_s, u"/nonexistent/chromium"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTROVA_FIND),
                  {u"--browser"_s, u"chromium"_s, u"--pages"_s, u"2"_s, u"--format"_s, u"lines"_s, u"--host"_s,
                   engine.host(), u"--speed"_s, u"fast"_s, ScriptedEngine::query()});
    const Finished finished = waitFor(process);
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    // The light browser stands in, and says why once.
    QCOMPARE(QString::fromUtf8(finished.err),
             u"kestrova-find: "_s + kestrova::BrowserTexts::fallback(kestrova::BrowserTexts::chromiumNotFound()) +
                 u'\n');
    // Two pages were allowed, but the light browser gets page 1 for the second as well, so the
    // rows are those of page 1.
    QCOMPARE(QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts), ScriptedEngine::rowsOf(1));
}

void TestKestrovaFind::replayReadsOnlyAPage_data()
{
    QTest::addColumn<QString>("path"); // {t}: a temporary folder holding "fifo", "cap" and "over"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    // Nothing a path names may make the replay wait or read without end.
    QTest::newRow("a folder") << u"{t}"_s << 2 << u"not a regular file"_s;
#ifndef Q_OS_WIN
    QTest::newRow("an endless device") << u"/dev/zero"_s << 2 << u"not a regular file"_s;
    QTest::newRow("a FIFO with no writer") << u"{t}/fifo"_s << 2 << u"not a regular file"_s;
#endif
    // Bounded as a served page: the cap is a page, a byte more is a page too large.
    QTest::newRow("a page at the size cap") << u"{t}/cap"_s << 1 << u"搜索引擎没有返回结果页"_s;
    // Status 2 is for a path that is refused for what it names; status 1 is for a page that could
    // not be read or used.
    QTest::newRow("a page over the size cap") << u"{t}/over"_s << 1 << u"页面过大"_s;
    QTest::newRow("no such file") << u"{t}/missing"_s << 1 << u"cannot read"_s;
}

void TestKestrovaFind::replayReadsOnlyAPage()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
#ifndef Q_OS_WIN
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. The child has to look at the kind of file before it opens it, or it would hang until
    // waitFor() kills it.
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(u"fifo"_s)).constData(), 0600) == 0);
#endif
    constexpr qint64 cap = 8 * 1024 * 1024;
    // The sizes are 8,388,608 and 8,388,609 bytes. The opening markup takes 18 of them and the
    // rest is filled with x, so neither page holds a link, and the two cases differ by one byte
    // alone.
    for (const auto& [name, size] : {std::pair{u"cap"_s, cap}, std::pair{u"over"_s, cap + 1}}) {
        QFile page(folder.filePath(name));
        QVERIFY(page.open(QIODevice::WriteOnly));
        const QByteArray start = "<!DOCTYPE html><p>";
        QVERIFY(page.write(start + QByteArray(size - start.size(), 'x')) == size);
    }
    // A path without the mark, such as /dev/zero, passes through unchanged.
    path.replace(u"{t}"_s, folder.path());

    const Finished finished =
        runFind({u"--engine"_s, u"so"_s, u"--from-file"_s, path, u"--address"_s, u"https://www.so.com/s?q=kestrova"_s});
    QVERIFY2(finished.status == status, endOf(finished));
    QVERIFY2(QString::fromUtf8(finished.err).contains(said), endOf(finished));
    QVERIFY(finished.out.isEmpty());
}

void TestKestrovaFind::explainEachFixture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("address");
    const QList<std::pair<QString, QString>> engines{{u"bing"_s, u"https://cn.bing.com/search?q=kestrova"_s},
                                                     {u"so"_s, u"https://www.so.com/s?q=kestrova"_s},
                                                     {u"sogou"_s, u"https://www.sogou.com/web?query=kestrova"_s}};
    // The folder's name is also the engine's id, which the test takes back out of the fixture's
    // path to check the engine that was chosen.
    for (const auto& [folder, address] : engines) {
        const QDir dir(QStringLiteral(KESTROVA_TEST_DATA "/search/") + folder);
        for (const QString& name : dir.entryList({u"*.html"_s}, QDir::Files, QDir::Name))
            QTest::addRow("%s/%s", qPrintable(folder), qPrintable(name)) << folder + u'/' + name << address;
    }
}

// On every fixture, the engine taken from the address's host: the rows and the next pages the plain replay
// gives, each counted and listed, and the page's kind with its rule; the same exit status.
void TestKestrovaFind::explainEachFixture()
{
    QFETCH(QString, fixture);
    QFETCH(QString, address);
    const QString path = QStringLiteral(KESTROVA_TEST_DATA "/search/") + fixture;
    // The plain runs give the expected values, so nothing about a single fixture is written down
    // here. None of the three names an engine: it has to follow from the host in the address.
    const Finished rows = runFind({u"--format"_s, u"lines"_s, u"--from-file"_s, path, u"--address"_s, address});
    const Finished pager = runFind({u"--pager"_s, u"--from-file"_s, path, u"--address"_s, address});
    const Finished explained = runFind({u"--explain"_s, u"--from-file"_s, path, u"--address"_s, address});
    QCOMPARE(explained.status, rows.status);
    const QString text = QString::fromUtf8(explained.out);
    // section() takes the part before the slash: so/results.html must be explained as engine so.
    QVERIFY2(text.startsWith(u"engine: "_s + fixture.section(u'/', 0, 0) + u" ("_s), qPrintable(text));
    // One of these four kinds has to be named, and a rule has to follow it: \S asks for at least
    // one visible character after "by".
    QVERIFY2(QRegularExpression(u"\\nkind: (results|no results|check|empty), by \\S"_s).match(text).hasMatch(),
             qPrintable(text));
    const QStringList rowLines = QString::fromUtf8(rows.out).split(u'\n', Qt::SkipEmptyParts);
    // The count is checked for pages without rows too, which must say "rows: 0".
    QVERIFY2(text.contains(u"\nrows: %1\n"_s.arg(rowLines.size())), qPrintable(text));
    for (const QString& row : rowLines)
        QVERIFY2(text.contains(u"\n  "_s + row + u'\n'), qPrintable(row));
    const QStringList next = QString::fromUtf8(pager.out).split(u'\n', Qt::SkipEmptyParts);
    // The text in the brackets differs from engine to engine and is left open; the number after it
    // must be that of the lines the pager run printed.
    QVERIFY2(QRegularExpression(u"\\nnext pages \\(.*\\): %1 "_s.arg(next.size())).match(text).hasMatch(),
             qPrintable(text));
    for (const QString& line : next)
        QVERIFY(text.contains(u"\n  "_s + line + u'\n'));
}

void TestKestrovaFind::explainSaysWhatEachRuleFound()
{
    const Finished so =
        runFind({u"--explain"_s, u"--from-file"_s, QStringLiteral(KESTROVA_TEST_DATA "/search/so/results.html"),
                 u"--address"_s, u"https://www.so.com/s?q=kestrova"_s});
    QCOMPARE(so.status, 0);
    const QString text = QString::fromUtf8(so.out);
    // The numbers belong together: five items were found and each holds a title link. Of the four
    // links that are redirects, three tell their target, and the one left is listed as giving no
    // row. The four next pages are the pager's links to pages 2 to 5.
    for (const QString& said :
         {u"engine: so (360搜索), built-in, version 1 of 2026-11-20\n"_s, u"\n  li.res-list: 5 found\n"_s,
          u"\nresults.titleLinks (h3.res-title a): 5 items hold one\n"_s,
          u"\ntrue addresses (results.linkAttributes): 3 of 4 redirects tell where they lead\n"_s,
          u"\n  https://www.so.com/link?m=ewJ5aRk7Xc2x9PqA1\n    -> https://soft.example.cn/soft/2301.htm\n"_s,
          u"\n    -> (not told: no row)\n"_s, u"\nkind: results, by results.items with results.titleLinks: 5 items\n"_s,
          u"\nnext pages (pages.from \"both\", at most 10 pages): 4 from the page's pager\n"_s})
        QVERIFY2(text.contains(said), qPrintable(text));
    // Sogou's notice in words alone, where its markup changed.
    const Finished sogou = runFind({u"--explain"_s, u"--from-file"_s,
                                    QStringLiteral(KESTROVA_TEST_DATA "/search/sogou/noresults-words.html"),
                                    u"--address"_s, u"https://www.sogou.com/web?query=kestrova"_s});
    QVERIFY2(sogou.out.contains("\nkind: no results, by noResults.words: "), sogou.out.constData());
    // An address of no engine's host, with no --engine: which hosts would do.
    const Finished none =
        runFind({u"--explain"_s, u"--from-file"_s, QStringLiteral(KESTROVA_TEST_DATA "/search/so/results.html"),
                 u"--address"_s, u"https://search.example/s?q=kestrova"_s});
    // The file itself could be read; what is missing is an engine to read it with. That counts as
    // a usage error, so the status is 2 and not 1.
    QCOMPARE(none.status, 2);
    QVERIFY2(none.err.contains("cn.bing.com, www.so.com, www.sogou.com"), none.err.constData());
}

void TestKestrovaFind::engineListed()
{
#ifdef Q_OS_WIN
    QSKIP("the configuration folder is the known folder LocalAppData there, which no variable moves");
#endif
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString engines = config.filePath(u"Kestrova/engines"_s);
    QVERIFY(QDir().mkpath(engines));
    QVERIFY(QFile::copy(QStringLiteral(KESTROVA_TEST_DATA "/search/findo/findo.json"), engines + u"/findo.json"_s));
    QFile broken(engines + u"/broken.json"_s);
    // Valid JSON, but a list and not an object, so the file is refused for its form before any of
    // its keys matter.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("[1, 2]") > 0);
    // Closing writes out what the file object still buffers. The child would otherwise find an
    // empty file, and the reason for the refusal would be another.
    broken.close();
    const Finished finished = runFind({u"--engines"_s}, config.path());
    QCOMPARE(finished.status, 0);
    // The built-in engines come first, then the one from a file, then the refused file, although
    // broken.json sorts before findo.json. A refused file does not change the status: the list was
    // still given.
    QCOMPARE(QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{u"bing\tBing\tbuilt-in\t1\t2026-11-20"_s, u"so\t360搜索\tbuilt-in\t1\t2026-11-20"_s,
                          u"sogou\t搜狗\tbuilt-in\t1\t2026-11-20"_s,
                          u"findo\tFindo\t"_s + QDir::toNativeSeparators(engines + u"/findo.json"_s) +
                              u"\t2027.1\t2027-01-02"_s,
                          u"refused\t"_s + QDir::toNativeSeparators(engines + u"/broken.json"_s) +
                              u"\t(file)\tnot a JSON object"_s}));
    // The help names the engines the registry holds.
    const Finished help = runFind({u"--help"_s}, config.path());
    QVERIFY(help.out.contains("findo (Findo)"));
}

// The README's fourth engine: its file in the configuration folder, its pages from a local stand-in.
void TestKestrovaFind::fourthEngineFromAFile()
{
#ifdef Q_OS_WIN
    QSKIP("the configuration folder is the known folder LocalAppData there, which no variable moves");
#endif
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(QDir().mkpath(config.filePath(u"Kestrova/engines"_s)));
    QVERIFY(QFile::copy(QStringLiteral(KESTROVA_TEST_DATA "/search/findo/findo.json"),
                        config.filePath(u"Kestrova/engines/findo.json"_s)));
    LocalEngine local;
    QVERIFY(local.listen());
    // Page 1 has no p in its address and arrives here as 0. From page 3 on the engine has nothing
    // more to show.
    local.server.route("/find", [](const HttpRequest& request) {
        const int page = queryNumber(request, u"p"_s);
        if (page >= 3)
            return HttpResponse::html(engineFixture(u"findo/nothing.html"_s));
        return HttpResponse::html(engineFixture(page <= 1 ? u"findo/results.html"_s : u"findo/page2.html"_s));
    });
    const Finished finished = runFind(
        {u"--engine"_s, u"findo"_s, u"--urls"_s, u"--host"_s, local.host(), u"--speed"_s, u"fast"_s, u"kestrova"_s},
        config.path());
    QVERIFY2(finished.status == 0, endOf(finished).constData());
    // These are the rows of the first two pages. The third page adds none and does not turn the
    // run into a failure.
    QCOMPARE(QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{u"https://soft.example.cn/soft/9101.htm"_s, u"https://down.example.com/soft/9202.htm"_s,
                          u"https://www.example.net/soft/9303.htm"_s, u"https://soft.example.cn/soft/9404.htm"_s}));
    QCOMPARE(local.server.requestCount("/find"), 3);
    // The key k comes from the engine's file, as does the path, so the address was built from the
    // definition that was copied in.
    QVERIFY(local.server.requests().first().target.startsWith("/find?k=kestrova"));
}

void TestKestrovaFind::refusedFileSaid_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("status");
    // A replacement of Sogou that mistypes a key: asked for, nothing runs; another engine runs, the file said.
    QTest::newRow("the engine of the file") << u"sogou"_s << 2;
    QTest::newRow("every engine") << u"all"_s << 2;
    // A replay with another engine needs nothing from the refused file, so it gives its rows and
    // status 0, and still reports the file.
    QTest::newRow("another engine") << u"so"_s << 0;
}

void TestKestrovaFind::refusedFileSaid()
{
#ifdef Q_OS_WIN
    QSKIP("the configuration folder is the known folder LocalAppData there, which no variable moves");
#endif
    QFETCH(QString, engine);
    QFETCH(int, status);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString folder = config.filePath(u"Kestrova/engines"_s);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + u"/sogou.json"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The definition is findo's with two changes: its id becomes that of a built-in engine, and
    // the limit becomes the text "3" where a number is needed. Both depend on the exact spelling
    // in findo.json; if that changes, a replacement that finds nothing leaves its part as it was.
    QByteArray definition = engineFixture(u"findo/findo.json"_s);
    file.write(definition.replace("\"findo\"", "\"sogou\"").replace("\"limit\": 3", "\"limit\": \"3\""));
    file.close();
    const QStringList replay{u"--from-file"_s, QStringLiteral(KESTROVA_TEST_DATA "/search/so/results.html"),
                             u"--address"_s, u"https://www.so.com/s?q=kestrova"_s};
    // A search that got as far as the network would fail with status 1, as in firstPageFails().
    // Status 2 therefore shows that the run was refused beforehand, with no falling back to the
    // built-in Sogou.
    const Finished finished =
        engine == u"so" ? runFind(QStringList{u"--engine"_s, engine} + replay, config.path())
                        : runFind({u"--engine"_s, engine, u"--host"_s, u"127.0.0.1:9"_s, u"kestrova"_s}, config.path());
    QCOMPARE(finished.status, status);
    const QByteArray said =
        "kestrova-find: engine definition refused: " + QDir::toNativeSeparators(folder + u"/sogou.json"_s).toUtf8() +
        ": pages.limit: must be a whole number from 1 to 10\n";
    QVERIFY2(finished.err.contains(said), finished.err.constData());
    // Rows are printed exactly when the run succeeds. The notice goes to standard error alone, so
    // it cannot mix with rows that a script reads.
    QCOMPARE(finished.out.isEmpty(), status != 0);
}

QTEST_GUILESS_MAIN(TestKestrovaFind)
#include "tst_kestrovafind.moc"
