#include "LocalHttpServer.h"
#include "UnderWine.h"
#include "browser/LegacyCodec.h"
#include "browser/NetworkBrowser.h"

#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using kestrova::BrowserError;
using kestrova::Link;
using kestrova::LinkList;
using kestrova::NavigateFailure;
using kestrova::NavigationId;
using kestrova::NetworkBrowser;
using kestrova::ParsedPage;
using kestrova::test::HttpRequest;
using kestrova::test::HttpResponse;
using kestrova::test::LocalHttpServer;
using kestrova::test::ResponseGate;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/browser/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Records the browser's notifications in order: with Busy as each one saw it (events), and with the
// navigation each names and, for a completion, the navigation the document then came from (numbered).
struct EventLog
{
    explicit EventLog(NetworkBrowser& browser)
    {
        QObject::connect(&browser, &NetworkBrowser::DownloadBegin, &browser, [this, &browser](NavigationId id) {
            events << (browser.Busy() ? u"begin busy"_s : u"begin idle"_s);
            numbered << begin(id);
        });
        QObject::connect(&browser, &NetworkBrowser::NavigateError, &browser,
                         [this](const QString&, const NavigateFailure&, NavigationId id) { numbered << error(id); });
        QObject::connect(&browser, &NetworkBrowser::DownloadComplete, &browser, [this, &browser](NavigationId id) {
            events << (browser.Busy() ? u"complete busy"_s : u"complete idle"_s);
            numbered << complete(id, browser.documentNavigation());
        });
    }
    static QString begin(NavigationId id) { return u"begin %1"_s.arg(id); }
    static QString error(NavigationId id) { return u"error %1"_s.arg(id); }
    // document: the navigation the current document came from as the completion is reported.
    static QString complete(NavigationId id, NavigationId document)
    {
        return u"complete %1, document of %2"_s.arg(id).arg(document);
    }

    QStringList events;
    QStringList numbered;
};

// Qt's own complaints about the replies, such as a reply failed twice; every test ends with none.
QStringList networkWarnings;
QtMessageHandler previousHandler = nullptr;

void recordNetworkWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(u"QNetworkReply"_s))
        networkWarnings << message;
    previousHandler(type, context, message);
}

LinkList links(const NetworkBrowser& browser)
{
    LinkList list;
    for (int i = 0; i < browser.linkCount(); ++i)
        list.append({browser.href(i), browser.innerText(i)});
    return list;
}

// Waits until the browser reports its navigation complete and idle.
bool waitIdle(NetworkBrowser& browser, int timeoutMs = 10'000)
{
    QSignalSpy complete(&browser, &NetworkBrowser::DownloadComplete);
    while (browser.Busy())
        if (!complete.wait(timeoutMs))
            return false;
    return true;
}

} // namespace

class NetworkBrowserTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void documentLinks_data();
    void documentLinks();
    void charsetFromHeader();
    void legacyPagesAsTheStandardReadsThem_data();
    void legacyPagesAsTheStandardReadsThem();
    void redirectResolvesAgainstFinalAddress();
    void failedLoads_data();
    void failedLoads();
    void fiveRedirectsAreFollowed();
    void refusedConnection();
    void loopbackIsNeverProxied();
    void pageSizeCap_data();
    void pageSizeCap();
    void errorStatusDecidedOnHead_data();
    void errorStatusDecidedOnHead();
    void timeout_data();
    void timeout();
    void parseHeldPastTheDeadline();
    void deadlineBeforeTheEventLoopRuns();
    void aboutBlankIsAsynchronous();
    void newNavigationAbandonsOld();
    void documentChangesOnCompletion();
    void navigationsAbandonedAtOnce();
    void navigatingFromAFailure();
    void receiverPumpsEvents_data();
    void receiverPumpsEvents();
    void staleParseNeverReplacesNewerDocument();
    void readsGoToCurrentDocument();
    void pageFactReadsGoToCurrentDocument();
    void browserManners();
    void newWindowRequest();

private:
    LocalHttpServer* m_server = nullptr;
    NetworkBrowser* m_browser = nullptr;
    // A parse a test holds waits on this; cleanup lets it go before the browser waits for its parses.
    std::shared_ptr<QSemaphore> m_parseGate;
};

void NetworkBrowserTest::init()
{
    networkWarnings.clear();
    previousHandler = qInstallMessageHandler(recordNetworkWarnings);
    m_server = new LocalHttpServer;
    QVERIFY(m_server->listen());
    m_browser = new NetworkBrowser;
    m_parseGate = std::make_shared<QSemaphore>();
}

void NetworkBrowserTest::cleanup()
{
    m_parseGate->release(1000);
    // What Qt still has queued for the replies runs before the browser and its replies go.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_browser;
    delete m_server;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qInstallMessageHandler(previousHandler);
    QVERIFY2(networkWarnings.isEmpty(), qPrintable(networkWarnings.join(u'\n')));
}

// Pairs of href and innerText, one link a line.
// clang-format off
void NetworkBrowserTest::documentLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected"); // href, innerText, href, innerText...; {o} = origin, {p} = page

    // What headless Chromium's document.links gives for the same bytes at the same address, with
    // innerText trimmed of outer white space.
    QTest::newRow("result page") << u"serp.html"_s << QStringList{
        u"{p}#"_s, u"跳至内容"_s,
        u"{o}/?FORM=Z9FD1"_s, u""_s,
        u"javascript:void(0)"_s, u"Microsoft Rewards"_s,
        u"{o}/?scope=web&FORM=HDRSC1"_s, u"网页"_s,
        u"{o}/images/search?q=%E7%BB%BF%E8%89%B2%E8%BD%AF%E4%BB%B6&FORM=HDRSC2"_s, u"图片"_s,
        u"{o}/videos/search?q=%E7%BB%BF%E8%89%B2%E8%BD%AF%E4%BB%B6&FORM=HDRSC3"_s, u"视频"_s,
        u"https://www.onlinedown.net/soft/10045.htm"_s, u"华军软件园\nhttps://www.onlinedown.net › soft"_s,
        u"https://www.onlinedown.net/soft/10045.htm"_s, u"7-Zip 绿色版 下载_7-Zip官方免费版 - 华军软件园"_s,
        u"https://www.pc6.com/SOFT/8821.HTML"_s, u"PC6下载站"_s,
        u"https://www.pc6.com/SOFT/8821.HTML"_s, u"Notepad++ 中文版 官方"_s,
        u"{o}/search?q=Notepad%2B%2B&filters=site%3apc6.com&FORM=DEEPSH"_s, u"更多来自 pc6.com 的结果"_s,
        u"https://github.com/example/tool/releases#latest"_s, u"Releases · example/tool · GitHub"_s,
        u"https://github.com/example/tool/releases/download/v1.2/tool-setup.exe"_s, u"tool-setup.exe"_s,
        u"http://soft.example.cn/soft/2013/0324/kestrel.htm"_s, u"Kestrel 下载 > 绿色软件"_s,
        u"{o}/search?q=%E7%BB%BF%E8%89%B2%E8%BD%AF%E4%BB%B6+%E5%AE%98%E6%96%B9&FORM=QSRE1"_s, u"绿色软件 官方"_s,
        u"{o}/search?q=%E7%BB%BF%E8%89%B2%E8%BD%AF%E4%BB%B6&FPIG=52BE7F32&first=11&FORM=PERE"_s, u"2"_s,
        u"{o}/search?q=%E7%BB%BF%E8%89%B2%E8%BD%AF%E4%BB%B6&FPIG=52BE7F32&first=21&FORM=PERE1"_s, u"3"_s,
        u"{o}/search?q=%E7%BB%BF%E8%89%B2%E8%BD%AF%E4%BB%B6&FPIG=52BE7F32&first=11&FORM=PORE"_s, u"下一页"_s,
        u"https://beian.miit.gov.cn/"_s, u""_s,
        u"{o}/help?topic=map&lang=zh#top"_s, u""_s,
        u"http://go.microsoft.com/fwlink/?LinkId=521839"_s, u"隐私声明和 Cookie"_s,
        u"{p}#"_s, u"反馈"_s};
    QTest::newRow("addresses") << u"addresses.html"_s << QStringList{
        u"{o}/pages/page2.html"_s, u"relative file"_s,
        u"{o}/up/one.htm"_s, u"parent directory"_s,
        u"{o}/root/soft/1.htm"_s, u"root relative"_s,
        u"http://cdn.example.net/lib.js?v=1"_s, u"protocol relative"_s,
        u"{p}?first=11&FORM=PERE"_s, u"query only & entity"_s,
        u"{p}#top"_s, u"fragment only"_s,
        u"{p}"_s, u"empty href"_s,
        u"https://example.com/A/C?x=1&y=2&amp=3#Frag"_s, u"upper case host, default port, dot segments"_s,
        u"http://example.com:8080/"_s, u"other port, no path"_s,
        u"https://example.org/trim"_s, u"spaces around"_s,
        u"https://example.org/withnewline/andtab"_s, u"line break and tab inside"_s,
        u"{o}/soft/back/slash.htm"_s, u"backslashes"_s,
        u"https://example.org/a%20path/%E4%B8%AD%E6%96%87.htm?q=%E4%B8%AD%20%E6%96%87&r=x#%E7%89%87%E6%AE%B5"_s, u"spaces and Chinese"_s,
        u"https://example.org/p?a=1&copy=2&lt=3&ampx"_s, u"entity-like text without semicolons"_s,
        u"javascript:void(0)"_s, u"script address"_s,
        u"mailto:someone@example.org"_s, u"mail"_s,
        u"ftp://ftp.example.org/pub/"_s, u"ftp"_s,
        u"http://[broken"_s, u"no valid address"_s,
        u"https://example.net/Path"_s, u"upper case scheme"_s,
        // Escapes stay exactly as written; each part of the address has its own set of characters to escape.
        u"{o}/esc/%7e%61%2F%3a?q=%7e%61%2f%3a#%7e%61"_s, u"escapes kept as written"_s,
        u"{o}/odd/%7Bx%7D%7C%5E%60'/?q={x}|^`%27%22%3C%3E#{x}|^%60'"_s, u"unusual characters"_s,
        u"https://xn--fsqu00a.example/%E8%BD%AF%E4%BB%B6"_s, u"international host"_s,
        u"http://user:pass@example.com/private"_s, u"credentials"_s};
    QTest::newRow("base href") << u"base.html"_s << QStringList{
        u"https://mirror.example.com/downloads/soft/setup.htm"_s, u"from base"_s,
        u"https://mirror.example.com/abs"_s, u"root of base host"_s,
        u"https://other.example.org/x"_s, u"protocol relative from base"_s,
        u"https://mirror.example.com/downloads/index.html?page=2"_s, u"query from base"_s,
        u"https://mirror.example.com/downloads/index.html#frag"_s, u"fragment from base"_s,
        u"http://plain.example.org/"_s, u"absolute ignores base"_s};
    QTest::newRow("misnested") << u"misnested.html"_s << QStringList{
        u"{o}/one"_s, u"one"_s,
        u"{o}/two"_s, u"two"_s,
        u"{o}/bold"_s, u"bold italic"_s,
        u"{o}/bold"_s, u"tail end"_s,
        u"{o}/outer"_s, u""_s,
        u"{o}/outer"_s, u"block"_s,
        u"{o}/inner"_s, u"inner"_s,
        u"{o}/fostered"_s, u"fostered out"_s,
        u"{o}/cell"_s, u"in cell"_s,
        u"{o}/unclosed"_s, u"unclosed span"_s,
        u"{o}/unclosed"_s, u"new paragraph"_s,
        u"{o}/last"_s, u"last"_s,
        u"{o}/math"_s, u"in math"_s};
    QTest::newRow("inner text") << u"innertext.html"_s << QStringList{
        u"{o}/spaces"_s, u"many spaces and tabs"_s,
        u"{o}/nested"_s, u"bold italic span"_s,
        u"{o}/script"_s, u"visible text"_s,
        u"{o}/nbsp"_s, u"\u00A0no\u00A0break\u00A0"_s,
        u"{o}/br"_s, u"line one\nline two"_s,
        u"{o}/blocks"_s, u"first block\nsecond block"_s,
        u"{o}/paragraphs"_s, u"para one\n\npara two"_s,
        u"{o}/hidden-child"_s, u"shown"_s,
        u"{o}/image"_s, u""_s,
        u"{o}/pre"_s, u"pre   kept\n  as is"_s,
        u"{o}/list"_s, u"item one\nitem two"_s,
        u"{o}/empty"_s, u""_s,
        u"{o}/comment"_s, u"ab"_s,
        u"{o}/entities"_s, u"<tag> & \"quotes\" 中文 ©"_s,
        u"{o}/button"_s, u"press"_s,
        u"{o}/table"_s, u"a1\tb1\na2"_s,
        // Chromium lays the closed list box out as "pick\none\n done"; the space after it is lost here.
        u"{o}/controls"_s, u"pick\none\ndone"_s,
        // Chromium gives a hidden link its text content as is, white space and all.
        u"{o}/hidden-link"_s, u"hidden link"_s};
    QTest::newRow("GBK page, charset in meta") << u"gbk.html"_s << QStringList{
        u"{o}/soft/101.htm"_s, u"迅雷 极速版 下载"_s,
        u"{o}/soft/102.htm"_s, u"搜狗拼音输入法 官方版"_s,
        // A legacy page sends its links' queries in its own encoding.
        u"{o}/search?q=%D1%B9%CB%F5%C8%ED%BC%FE"_s, u"压缩软件 搜索"_s,
        u"{o}/%E8%B7%AF%E5%BE%84/%E6%96%87%E4%BB%B6.htm"_s, u"中文路径"_s,
        u"{o}/soft/103.htm#%E8%AF%B4%E6%98%8E"_s, u"腾讯电脑管家（绿色版）"_s};
}
// clang-format on

void NetworkBrowserTest::documentLinks()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const QByteArray path = "/pages/" + name.toLatin1();
    // No charset in the header, so a page's own <meta> decides.
    m_server->route(path, HttpResponse::html(fixture(name), "text/html"));
    const QUrl page = m_server->url(QString::fromLatin1(path));

    m_browser->Navigate(page.toString());
    QVERIFY(waitIdle(*m_browser));

    const QString origin = m_server->url(QString()).toString();
    LinkList want;
    for (qsizetype i = 0; i + 1 < expected.size(); i += 2) {
        QString href = expected[i];
        href.replace(u"{p}"_s, page.toString()).replace(u"{o}"_s, origin);
        want.append({href, expected[i + 1]});
    }
    const LinkList got = links(*m_browser);
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i) {
        QCOMPARE(got[i].href, want[i].href);
        QCOMPARE(got[i].innerText, want[i].innerText);
    }
    QCOMPARE(got.size(), want.size());
}

void NetworkBrowserTest::charsetFromHeader()
{
    // The header's charset wins over none in the page; without it the same bytes would be read as UTF-8.
    const QByteArray page = kestrova::LegacyCodec("GB18030").encode(u"<a href=\"/soft/1.htm\">迅雷 下载</a>"_s);
    m_server->route("/declared", HttpResponse::html(page, "text/html; charset=GBK"));
    m_server->route("/undeclared", HttpResponse::html(page, "text/html"));

    m_browser->Navigate(m_server->url(u"/declared"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->linkCount(), 1);
    QCOMPARE(m_browser->innerText(0), u"迅雷 下载"_s);

    m_browser->Navigate(m_server->url(u"/undeclared"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->linkCount(), 1);
    QVERIFY(m_browser->innerText(0) != u"迅雷 下载"_s);
}

void NetworkBrowserTest::legacyPagesAsTheStandardReadsThem_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("href"); // {o} = origin

    // A page that parses at all is no UTF-16: a UTF-16 label in its <meta> means UTF-8.
    QTest::newRow("utf-16le in a meta")
        << "<meta charset=\"utf-16le\"><a href=\"/soft/1.htm?q=\xE8\xBD\xAF\">\xE8\xBD\xAF\xE4\xBB\xB6 "
           "\xE4\xB8\x8B\xE8\xBD\xBD</a>"_ba
        << "text/html"_ba << u"软件 下载"_s << u"{o}/soft/1.htm?q=%E8%BD%AF"_s;
    QTest::newRow("utf-16be in http-equiv")
        << "<meta http-equiv=Content-Type content=\"text/html; charset=UTF-16BE\"><a href=/soft/2.htm>\xE8\xBD\xAF</a>"_ba
        << "text/html"_ba << u"软"_s << u"{o}/soft/2.htm"_s;
    // Big5 with the Hong Kong extensions, its query in Big5 (a character of the extensions as a reference).
    QTest::newRow("Big5 in the header") << "<a href=\"/soft/3.htm?q=\xA4\x55\x87\x40\">\x87\x40\xA4\x55\x88\x62</a>"_ba
                                        << "text/html; charset=big5-hkscs"_ba << u"\u43F0下\u00CA\u0304"_s
                                        << u"{o}/soft/3.htm?q=%A4U%26%2317392%3B"_s;
    QTest::newRow("EUC-KR, extended Hangul")
        << "<meta charset=ks_c_5601-1987><a href=/soft/4.htm?q=\x8C\x63>\x8C\x63</a>"_ba
        << "text/html"_ba << u"똠"_s << u"{o}/soft/4.htm?q=%8Cc"_s;
    QTest::newRow("gb18030, GB18030-2022")
        << "<a href=/soft/5.htm?q=\xFE\x59>\xFE\x59\xA6\xD9</a>"_ba
        << "text/html; charset=gb18030"_ba << u"\u9FB4\uFE10"_s << u"{o}/soft/5.htm?q=%FEY"_s;
    // A header label that names no encoding is passed over for the page's own <meta>.
    QTest::newRow("unknown header label")
        << "<meta charset=gbk><a href=/soft/6.htm>\xC8\xED\xBC\xFE</a>"_ba
        << "text/html; charset=x-no-such-thing"_ba << u"软件"_s << u"{o}/soft/6.htm"_s;
    QTest::newRow("koi in a meta") << "<meta charset=koi><a href=/soft/7.htm>\xD3\xCF\xC6\xD4</a>"_ba
                                   << "text/html"_ba << u"софт"_s << u"{o}/soft/7.htm"_s;
}

void NetworkBrowserTest::legacyPagesAsTheStandardReadsThem()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    QFETCH(QString, href);
    m_server->route("/legacy", HttpResponse::html(page, contentType));

    m_browser->Navigate(m_server->url(u"/legacy"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->linkCount(), 1);
    QCOMPARE(m_browser->innerText(0), text);
    QCOMPARE(m_browser->href(0), QString(href).replace(u"{o}"_s, m_server->url(QString()).toString()));
}

void NetworkBrowserTest::redirectResolvesAgainstFinalAddress()
{
    m_server->route("/old/start", HttpResponse::redirect("/moved/here"));
    m_server->route("/moved/here", HttpResponse::redirect(m_server->url(u"/final/page.htm"_s).toEncoded(), 301));
    m_server->route("/final/page.htm", HttpResponse::html("<a href=\"next.htm\">next</a><a href=\"/top\">top</a>"));
    EventLog log(*m_browser);

    m_browser->Navigate(m_server->url(u"/old/start"_s).toString());
    QVERIFY(waitIdle(*m_browser));

    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(m_browser->documentAddress(), m_server->url(u"/final/page.htm"_s));
    QCOMPARE(links(*m_browser), (LinkList{{m_server->url(u"/final/next.htm"_s).toString(), u"next"_s},
                                          {m_server->url(u"/top"_s).toString(), u"top"_s}}));
    QVERIFY(m_server->requestCount("/final/page.htm") >= 1);
}

void NetworkBrowserTest::failedLoads_data()
{
    QTest::addColumn<QString>("address"); // {o} = origin, {d} = the fixture folder
    QTest::addColumn<int>("kind");        // what NavigateError says
    QTest::addColumn<int>("status");

    using Kind = kestrova::NavigateFailure::Kind;
    QTest::newRow("404") << u"{o}/missing"_s << int(Kind::HttpStatus) << 404;
    QTest::newRow("500") << u"{o}/error"_s << int(Kind::HttpStatus) << 500;
    QTest::newRow("not HTML") << u"{o}/setup.exe"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("not HTML, the body never ends") << u"{o}/endless.bin"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("page the parser makes nothing of") << u"{o}/unparsable"_s << int(Kind::Unparsable) << 0;
    // Its outline would hold only the page's start: the rest of its results would be missing, unsaid.
    QTest::newRow("more elements than the outline keeps") << u"{o}/crowded"_s << int(Kind::TooLarge) << 0;
    QTest::newRow("redirect loop") << u"{o}/loop"_s << int(Kind::TooManyRedirects) << 0;
    QTest::newRow("redirect loop between two addresses") << u"{o}/ping"_s << int(Kind::TooManyRedirects) << 0;
    QTest::newRow("six redirects") << u"{o}/hop/6"_s << int(Kind::TooManyRedirects) << 0;
    QTest::newRow("file") << u"file://{d}/serp.html"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("javascript") << u"javascript:location='{o}/pages/serp.html'"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("data") << u"data:text/html,<a href=x>x</a>"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("ftp") << u"ftp://127.0.0.1:{port}/pages/serp.html"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("no host") << u"http:///pages/serp.html"_s << int(Kind::NotWebPage) << 0;
    QTest::newRow("empty") << QString() << int(Kind::NotWebPage) << 0;
}

void NetworkBrowserTest::failedLoads()
{
    QFETCH(QString, address);
    QFETCH(int, kind);
    QFETCH(int, status);
    HttpResponse error = HttpResponse::html("<a href=\"/x\">x</a>");
    error.status = 500;
    m_server->route("/error", error);
    m_server->route("/setup.exe", HttpResponse::html("<a href=\"/x\">x</a>", "application/octet-stream"));
    m_server->route("/loop", HttpResponse::redirect("/loop"));
    m_server->route("/ping", HttpResponse::redirect("/pong"));
    m_server->route("/pong", HttpResponse::redirect(m_server->url(u"/ping"_s).toEncoded()));
    for (int hop = 1; hop <= 6; ++hop)
        m_server->route("/hop/" + QByteArray::number(hop),
                        HttpResponse::redirect("/hop/" + QByteArray::number(hop - 1)));
    m_server->route("/hop/0", HttpResponse::html("<a href=/x>x</a>"));
    // A download that would take the whole deadline: the type on its head is enough to give it up.
    m_server->route("/endless.bin", [](const HttpRequest&) {
        HttpResponse blob;
        blob.raw = [](QTcpSocket& socket) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 5000000\r\n\r\n"
                         "MZ\x90\x00 a start");
        };
        return blob;
    });
    m_browser->setTransferTimeout(std::chrono::milliseconds(60'000));
    m_server->route("/pages/serp.html", HttpResponse::html(fixture(u"serp.html"_s)));
    m_server->route("/unparsable", HttpResponse::html("<a href=\"/x\">x</a>"));
    m_server->route("/crowded", HttpResponse::html("<a href=\"/x\">x</a><p>one<p>two"));
    m_browser->setPageParser([](QByteArrayView page, const QUrl& at, QByteArrayView contentType) {
        if (at.path() == u"/crowded"_s)
            return kestrova::parsePage(page, at, contentType, 5); // html, head, body, a, p: the second p is over
        return at.path() == u"/unparsable"_s ? ParsedPage{} : kestrova::parsePage(page, at, contentType);
    });
    address.replace(u"{o}"_s, m_server->url(QString()).toString())
        .replace(u"{d}"_s, QStringLiteral(KESTROVA_TEST_DATA "/browser"))
        .replace(u"{port}"_s, QString::number(m_server->port()));

    // A page with links first, so that the failure visibly replaces it.
    QCOMPARE(m_browser->Navigate(m_server->url(u"/pages/serp.html"_s).toString()), NavigationId(1));
    QVERIFY(waitIdle(*m_browser));
    QVERIFY(m_browser->linkCount() > 0);
    QCOMPARE(m_browser->documentNavigation(), NavigationId(1));
    const int requestsBefore = m_server->requestCount();

    EventLog log(*m_browser);
    QSignalSpy failed(m_browser, &kestrova::WebBrowser::NavigateError);
    const NavigationId navigation = m_browser->Navigate(address);
    QCOMPARE(navigation, NavigationId(2));
    QVERIFY(m_browser->Busy());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(2), EventLog::error(2), EventLog::complete(2, 2)}));
    QCOMPARE(m_browser->linkCount(), 0);
    QCOMPARE(failed.count(), 1);
    const auto failure = failed.first().at(1).value<kestrova::NavigateFailure>();
    QCOMPARE(int(failure.kind), kind);
    QCOMPARE(failure.httpStatus, status);
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->href(0));
    if (!address.startsWith(u"http:"_s))
        QCOMPARE(m_server->requestCount(), requestsBefore); // never opened
}

void NetworkBrowserTest::fiveRedirectsAreFollowed()
{
    for (int hop = 1; hop <= 5; ++hop)
        m_server->route("/hop/" + QByteArray::number(hop),
                        HttpResponse::redirect("/hop/" + QByteArray::number(hop - 1)));
    m_server->route("/hop/0", HttpResponse::html("<a href=/x>x</a>"));
    QSignalSpy failed(m_browser, &kestrova::WebBrowser::NavigateError);
    m_browser->Navigate(m_server->url(u"/hop/5"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_browser->LocationURL(), m_server->url(u"/hop/0"_s).toString());
    QCOMPARE(m_browser->linkCount(), 1);
}

void NetworkBrowserTest::refusedConnection()
{
    // A port that was just free and is closed again: the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    EventLog log(*m_browser);

    m_browser->Navigate(u"http://127.0.0.1:%1/"_s.arg(port));
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(m_browser->linkCount(), 0);
}

void NetworkBrowserTest::loopbackIsNeverProxied()
{
    // The system's proxy (here from the environment) points at a closed port: a local page sent through it
    // would fail, and one loaded directly arrives.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(probe.serverPort());
    probe.close();
    const QByteArray names[] = {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"};
    QList<QByteArray> saved;
    for (const QByteArray& name : names)
        saved.append(qgetenv(name.constData()));
    const auto restore = qScopeGuard([&] {
        for (qsizetype i = 0; i < saved.size(); ++i)
            saved[i].isNull() ? qunsetenv(names[i].constData()) : qputenv(names[i].constData(), saved[i]);
    });
    qputenv("http_proxy", deadProxy);
    qputenv("HTTP_PROXY", deadProxy);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    m_server->route("/local.htm", HttpResponse::html("<a href=\"/soft/1.htm\">本机</a>"));

    m_browser->Navigate(m_server->url(u"/local.htm"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->linkCount(), 1);
    QCOMPARE(m_browser->innerText(0), u"本机"_s);
}

void NetworkBrowserTest::pageSizeCap_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("exactly the cap") << NetworkBrowser::maximumPageSize << QByteArray() << true;
    QTest::newRow("one byte over") << NetworkBrowser::maximumPageSize + 1 << QByteArray() << false;
    QTest::newRow("over, close-delimited") << NetworkBrowser::maximumPageSize + 1 << QByteArray("close") << false;
    // The cap is on the page as parsed: a small compressed body that inflates past it fails too.
    QTest::newRow("over once inflated") << NetworkBrowser::maximumPageSize + 1 << QByteArray("deflate") << false;
    QTest::newRow("under once inflated") << NetworkBrowser::maximumPageSize - 1 << QByteArray("deflate") << true;
}

void NetworkBrowserTest::pageSizeCap()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, loaded);
    QByteArray page = "<!DOCTYPE html><a href=\"/soft/1.htm\">first</a><p>";
    page += QByteArray(size - page.size() - 4, 'x') + "</p>";
    QCOMPARE(qint64(page.size()), size);

    HttpResponse response = HttpResponse::html(page);
    if (encoding == "close") {
        response.contentLength = false;
    } else if (encoding == "deflate") {
        response.body = qCompress(page).mid(4); // a zlib stream, which is what HTTP calls deflate
        response.addHeader("Content-Encoding", "deflate");
    }
    m_server->route("/big", response);

    m_browser->Navigate(m_server->url(u"/big"_s).toString());
    QVERIFY(waitIdle(*m_browser, 60'000));
    QCOMPARE(m_browser->linkCount(), loaded ? 1 : 0);
}

void NetworkBrowserTest::timeout_data()
{
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("never answers") << QByteArray("/stall");
    QTest::newRow("answers late") << QByteArray("/late");
    // Bytes keep coming, but the whole transfer takes longer than allowed.
    QTest::newRow("trickles") << QByteArray("/trickle");
}

void NetworkBrowserTest::timeout()
{
    QFETCH(QByteArray, path);
    HttpResponse late = HttpResponse::html("<a href=\"/x\">x</a>");
    late.delay = std::chrono::milliseconds(5'000);
    HttpResponse trickle = HttpResponse::html("<a href=\"/x\">x</a>" + QByteArray(200, ' '));
    trickle.chunkSize = 4;
    trickle.chunkInterval = std::chrono::milliseconds(50);
    m_server->route("/stall", HttpResponse::stalled());
    m_server->route("/late", late);
    m_server->route("/trickle", trickle);
    m_browser->setTransferTimeout(std::chrono::milliseconds(300));
    EventLog log(*m_browser);

    m_browser->Navigate(m_server->url(QString::fromLatin1(path)).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(m_browser->linkCount(), 0);
    QCOMPARE(m_server->requestCount(path), 1);
}

void NetworkBrowserTest::errorStatusDecidedOnHead_data()
{
    QTest::addColumn<QByteArray>("head");

    // Each body starts and then never ends: only the head can tell the answer in time.
    QTest::newRow("length declared, never reached") << QByteArray(
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\nContent-Length: 100000000\r\n\r\n");
    QTest::newRow("ends with the connection, which stays open")
        << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
    QTest::newRow("chunks without end") << QByteArray(
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n");
}

void NetworkBrowserTest::errorStatusDecidedOnHead()
{
    QFETCH(QByteArray, head);
    const bool chunked = head.contains("chunked");
    bool released = false;
    m_server->route("/busy", [&](const HttpRequest&) {
        HttpResponse endless;
        endless.raw = [&, head, chunked](QTcpSocket& socket) {
            QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&released] { released = true; });
            socket.write(head);
            // More of the error page keeps coming until the browser lets go.
            auto* more = new QTimer(&socket);
            QObject::connect(more, &QTimer::timeout, &socket, [&socket, chunked] {
                const QByteArray piece = "<p>please wait</p>\n";
                socket.write(chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
            });
            more->start(10);
        };
        return endless;
    });
    // Far longer than the test may take: an answer waited for to its end would fail as a timeout instead.
    m_browser->setTransferTimeout(std::chrono::milliseconds(30'000));
    EventLog log(*m_browser);
    QSignalSpy failed(m_browser, &kestrova::WebBrowser::NavigateError);

    const NavigationId navigation = m_browser->Navigate(m_server->url(u"/busy"_s).toString());
    QVERIFY(waitIdle(*m_browser, 60'000));
    QCOMPARE(failed.count(), 1);
    const auto failure = failed.first().at(1).value<NavigateFailure>();
    QCOMPARE(failure.kind, NavigateFailure::Kind::HttpStatus);
    QCOMPARE(failure.httpStatus, 503);
    QCOMPARE(failure.detail, u"Service Unavailable"_s);
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(navigation), EventLog::error(navigation),
                                        EventLog::complete(navigation, navigation)}));
    QCOMPARE(m_browser->linkCount(), 0);
    // The reply is let go, which closes the connection; cleanup checks Qt did not fail it twice. Under Wine
    // the server's side of the loopback sometimes never hears the close (about one run in three; within
    // 50 ms in the others, the same build).
    if (kestrova::test::UnderWine() && !QTest::qWaitFor([&released] { return released; }, 5000))
        QSKIP("Wine: the local server never heard the browser close the connection");
    QTRY_VERIFY(released);
}

void NetworkBrowserTest::parseHeldPastTheDeadline()
{
    // The parse starts, then waits until the test has seen the deadline pass: a page that takes the
    // parser too long, whatever the machine.
    QSemaphore parsing;
    m_browser->setPageParser([&parsing, gate = m_parseGate](QByteArrayView page, const QUrl& at, QByteArrayView type) {
        parsing.release();
        gate->acquire();
        return kestrova::parsePage(page, at, type);
    });
    m_server->route("/page", HttpResponse::html("<a href=\"/x\">x</a>"));
    m_browser->setTransferTimeout(std::chrono::milliseconds(300));
    EventLog log(*m_browser);
    QSignalSpy failed(m_browser, &kestrova::WebBrowser::NavigateError);
    QSignalSpy parsed(m_browser, &NetworkBrowser::pageParsed);

    const NavigationId navigation = m_browser->Navigate(m_server->url(u"/page"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QVERIFY(parsing.tryAcquire()); // the page was at the parser when the deadline passed
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).value<NavigateFailure>().kind, NavigateFailure::Kind::Timeout);
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(navigation), EventLog::error(navigation),
                                        EventLog::complete(navigation, navigation)}));
    QCOMPARE(m_browser->linkCount(), 0);

    // The parse finishes after all and is dropped: nothing more is reported, the empty document stays.
    m_parseGate->release();
    QVERIFY(parsed.wait());
    QCOMPARE(parsed.first().at(1).toBool(), false);
    QCOMPARE(log.numbered.size(), 3);
    QCOMPARE(m_browser->linkCount(), 0);
    QVERIFY(!m_browser->Busy());
}

void NetworkBrowserTest::deadlineBeforeTheEventLoopRuns()
{
    // A deadline of no time at all fails the navigation as soon as the event loop runs, after its begin.
    m_server->route("/stall", HttpResponse::stalled());
    m_browser->setTransferTimeout(std::chrono::milliseconds(0));
    EventLog log(*m_browser);
    QSignalSpy failed(m_browser, &kestrova::WebBrowser::NavigateError);
    const NavigationId navigation = m_browser->Navigate(m_server->url(u"/stall"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(navigation), EventLog::error(navigation),
                                        EventLog::complete(navigation, navigation)}));
    QCOMPARE(failed.first().at(1).value<NavigateFailure>().kind, NavigateFailure::Kind::Timeout);
}

void NetworkBrowserTest::aboutBlankIsAsynchronous()
{
    m_server->route("/page", HttpResponse::html("<a href=\"/x\">x</a>"));
    m_browser->Navigate(m_server->url(u"/page"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->linkCount(), 1);
    EventLog log(*m_browser);

    const NavigationId blank = m_browser->Navigate(u"about:blank"_s);
    QCOMPARE(blank, NavigationId(2));
    QVERIFY(log.events.isEmpty()); // nothing reported from inside Navigate
    QVERIFY(m_browser->Busy());
    QCOMPARE(m_browser->linkCount(), 1); // the old document until the new one is there
    QCOMPARE(m_browser->documentNavigation(), NavigationId(1));
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(2), EventLog::complete(2, 2)}));
    QCOMPARE(m_browser->linkCount(), 0);
    QCOMPARE(m_browser->documentAddress(), QUrl(u"about:blank"_s));
}

void NetworkBrowserTest::newNavigationAbandonsOld()
{
    m_server->route("/stall", HttpResponse::stalled());
    m_server->route("/page", HttpResponse::html("<a href=\"/x\">x</a>"));
    EventLog log(*m_browser);
    QSignalSpy received(m_server, &LocalHttpServer::requestReceived);

    QCOMPARE(m_browser->documentNavigation(), NavigationId(0));
    const NavigationId stalled = m_browser->Navigate(m_server->url(u"/stall"_s).toString());
    QVERIFY(received.wait());
    const NavigationId page = m_browser->Navigate(m_server->url(u"/page"_s).toString());
    QCOMPARE(stalled, NavigationId(1));
    QCOMPARE(page, NavigationId(2));
    QVERIFY(m_browser->Busy());
    QVERIFY(waitIdle(*m_browser));

    // The abandoned navigation reports its completion while the new one still runs, before it begins, and
    // leaves no document of its own.
    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete busy"_s, u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(log.numbered,
             (QStringList{EventLog::begin(1), EventLog::complete(1, 0), EventLog::begin(2), EventLog::complete(2, 2)}));
    QCOMPARE(links(*m_browser), (LinkList{{m_server->url(u"/x"_s).toString(), u"x"_s}}));
    QCOMPARE(m_browser->documentAddress(), m_server->url(u"/page"_s));

    // Abandoned once a document is there, it leaves that one: the document still comes from navigation 2.
    const NavigationId third = m_browser->Navigate(m_server->url(u"/stall"_s).toString());
    QVERIFY(received.wait());
    const NavigationId fourth = m_browser->Navigate(u"about:blank"_s);
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.numbered.mid(4), (QStringList{EventLog::begin(third), EventLog::complete(third, 2),
                                               EventLog::begin(fourth), EventLog::complete(fourth, fourth)}));
}

void NetworkBrowserTest::documentChangesOnCompletion()
{
    m_server->route("/one", HttpResponse::html("<a href=/1>1</a>"));
    HttpResponse held = HttpResponse::html("<a href=/2>2</a><a href=/3>3</a>");
    held.gate = std::make_shared<ResponseGate>();
    m_server->route("/two", held);
    QSignalSpy received(m_server, &LocalHttpServer::requestReceived);
    m_browser->Navigate(m_server->url(u"/one"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    EventLog log(*m_browser);

    // While the second page is held by the server, the first one stays the document.
    const NavigationId second = m_browser->Navigate(m_server->url(u"/two"_s).toString());
    QTRY_COMPARE(received.count(), 2);
    QVERIFY(m_browser->Busy());
    QCOMPARE(log.numbered, QStringList{EventLog::begin(second)});
    QCOMPARE(m_browser->documentNavigation(), NavigationId(1));
    QCOMPARE(m_browser->linkCount(), 1);

    held.gate->open();
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(second), EventLog::complete(second, second)}));
    QCOMPARE(m_browser->linkCount(), 2);
}

void NetworkBrowserTest::navigationsAbandonedAtOnce()
{
    // Three navigations before the event loop runs: each reports in turn, about:blank and an address the
    // browser refuses numbered like any other.
    m_server->route("/page", HttpResponse::html("<a href=\"/x\">x</a>"));
    EventLog log(*m_browser);
    const NavigationId page = m_browser->Navigate(m_server->url(u"/page"_s).toString());
    const NavigationId blank = m_browser->Navigate(u"about:blank"_s);
    const NavigationId refused = m_browser->Navigate(u"ftp://127.0.0.1/x"_s);
    QCOMPARE((QList<NavigationId>{page, blank, refused}), (QList<NavigationId>{1, 2, 3}));
    QVERIFY(log.numbered.isEmpty());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.numbered,
             (QStringList{EventLog::begin(1), EventLog::complete(1, 0), EventLog::begin(2), EventLog::complete(2, 0),
                          EventLog::begin(3), EventLog::error(3), EventLog::complete(3, 3)}));
    QCOMPARE(m_browser->linkCount(), 0);
}

void NetworkBrowserTest::navigatingFromAFailure()
{
    // A receiver of the failure moves on at once: the failed navigation still completes first, as
    // abandoned, and the new one then runs its course.
    m_server->route("/page", HttpResponse::html("<a href=\"/x\">x</a>"));
    EventLog log(*m_browser);
    connect(
        m_browser, &NetworkBrowser::NavigateError, this,
        [this] { m_browser->Navigate(m_server->url(u"/page"_s).toString()); }, Qt::SingleShotConnection);

    m_browser->Navigate(m_server->url(u"/missing"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(log.numbered, (QStringList{EventLog::begin(1), EventLog::error(1), EventLog::complete(1, 0),
                                        EventLog::begin(2), EventLog::complete(2, 2)}));
    QCOMPARE(m_browser->linkCount(), 1);
}

void NetworkBrowserTest::receiverPumpsEvents_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fails");
    QTest::newRow("about:blank") << u"about:blank"_s << false;
    QTest::newRow("refused address") << u"ftp://127.0.0.1/x"_s << true;
}

void NetworkBrowserTest::receiverPumpsEvents()
{
    QFETCH(QString, address);
    QFETCH(bool, fails);
    // The walk pumps events inside a completion. The newer navigation may end in that pump, before the
    // notices after the completion have gone out: its begin still comes before its completion.
    m_server->route("/stall", HttpResponse::stalled());
    EventLog log(*m_browser);
    bool pumped = false;
    connect(m_browser, &NetworkBrowser::DownloadComplete, this, [&pumped] {
        // What a pump runs once anything new has come in: every event posted so far.
        if (!std::exchange(pumped, true))
            QCoreApplication::sendPostedEvents();
    });
    m_browser->Navigate(m_server->url(u"/stall"_s).toString());
    m_browser->Navigate(address);
    QVERIFY(waitIdle(*m_browser));
    QStringList expected{EventLog::begin(1), EventLog::complete(1, 0), EventLog::begin(2)};
    if (fails)
        expected << EventLog::error(2);
    expected << EventLog::complete(2, 2);
    QCOMPARE(log.numbered, expected);
}

void NetworkBrowserTest::staleParseNeverReplacesNewerDocument()
{
    m_server->route("/first", HttpResponse::html(fixture(u"serp.html"_s)));
    EventLog log(*m_browser);
    QSignalSpy parsed(m_browser, &NetworkBrowser::pageParsed);
    // As soon as the first page goes to the parser, navigate elsewhere.
    connect(m_browser, &NetworkBrowser::pageReceived, this, [this] { m_browser->Navigate(u"about:blank"_s); });

    QCOMPARE(m_browser->Navigate(m_server->url(u"/first"_s).toString()), NavigationId(1));
    QVERIFY(waitIdle(*m_browser));
    if (parsed.isEmpty())
        QVERIFY(parsed.wait());

    QCOMPARE(parsed.size(), 1);
    QCOMPARE(parsed.first().at(1).toBool(), false); // dropped
    QCOMPARE(m_browser->documentAddress(), QUrl(u"about:blank"_s));
    QCOMPARE(m_browser->linkCount(), 0);
    QVERIFY(!m_browser->Busy());
    QCOMPARE(log.events, (QStringList{u"begin busy"_s, u"complete busy"_s, u"begin busy"_s, u"complete idle"_s}));
    QCOMPARE(log.numbered,
             (QStringList{EventLog::begin(1), EventLog::complete(1, 0), EventLog::begin(2), EventLog::complete(2, 2)}));
}

void NetworkBrowserTest::readsGoToCurrentDocument()
{
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->linkCount());
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->href(0));
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->innerText(0));

    m_server->route("/three", HttpResponse::html("<a href=/1>1</a><a href=/2>2</a><a href=/3>3</a>"));
    m_server->route("/one", HttpResponse::html("<a href=/only>only</a>"));
    m_browser->Navigate(m_server->url(u"/three"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->linkCount(), 3);
    QCOMPARE(m_browser->innerText(2), u"3"_s);
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->href(3));
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->href(-1));

    // A reader that outlives its page sees the next one.
    m_browser->Navigate(m_server->url(u"/one"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->innerText(0), u"only"_s);
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->innerText(2));
}

void NetworkBrowserTest::pageFactReadsGoToCurrentDocument()
{
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->documentTitle());
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->elementCount(u"li"_s));

    m_server->route("/list", HttpResponse::html("<title>List</title><ol id=r><li class=item>one</li>"
                                                "<li class=item><a href=/two title=second>two</a></li></ol>"));
    m_server->route("/none", HttpResponse::html("<p>nothing here</p>"));
    m_browser->Navigate(m_server->url(u"/list"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->documentTitle(), u"List"_s);
    QCOMPARE(m_browser->elementCount(u"#r li.item"_s), 2);
    QCOMPARE(m_browser->elementText(u"#r li.item"_s, 1), u"two"_s);
    QCOMPARE(m_browser->elementAttribute(u"li a"_s, 0, u"title"_s), u"second"_s);
    QCOMPARE(m_browser->elementAttribute(u"li a"_s, 0, u"lang"_s), QString());
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->elementText(u"#r li.item"_s, 2));
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->elementText(u"#r li.item"_s, -1));
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->elementCount(u"ol > li"_s));
    using Items = kestrova::WebBrowser::ScopedAttributes;
    const QStringList names{u"href"_s, u"title"_s, u"lang"_s};
    QCOMPARE(m_browser->scopedAttributes(u"#r li.item"_s, u"a"_s, names),
             (Items{{}, {{u"/two"_s, u"second"_s, QString()}}}));
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->scopedAttributes(u"li"_s, u"a[href]"_s, names));

    // Each read goes to the page current at the call, not the one current at the first read.
    m_browser->Navigate(m_server->url(u"/none"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->documentTitle(), QString());
    QCOMPARE(m_browser->elementCount(u"#r li.item"_s), 0);
    QCOMPARE(m_browser->scopedAttributes(u"#r li.item"_s, u"a"_s, names), Items{});
    QVERIFY_THROWS_EXCEPTION(BrowserError, m_browser->elementAttribute(u"li a"_s, 0, u"title"_s));

    // A failed load is a document with nothing in it, not the page before.
    m_browser->Navigate(m_server->url(u"/missing"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    QCOMPARE(m_browser->elementCount(u"p"_s), 0);
}

void NetworkBrowserTest::browserManners()
{
    HttpResponse setCookie = HttpResponse::html("<p>hello</p>");
    setCookie.addHeader("Set-Cookie", "SRCHD=AF=NOFORM; Path=/");
    m_server->route("/first", setCookie);
    m_server->route("/second", HttpResponse::html("<p>again</p>"));

    m_browser->Navigate(m_server->url(u"/first"_s).toString());
    QVERIFY(waitIdle(*m_browser));
    m_browser->Navigate(m_server->url(u"/second"_s).toString());
    QVERIFY(waitIdle(*m_browser));

    QCOMPARE(m_server->requests().size(), 2);
    const HttpRequest& first = m_server->requests().at(0);
    QVERIFY(first.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT"));
    QVERIFY(first.header("Accept").startsWith("text/html,"));
    QVERIFY(first.header("Accept-Language").startsWith("zh-CN"));
    QVERIFY(first.header("Cookie").isEmpty());
    QCOMPARE(m_server->requests().at(1).header("Cookie"), QByteArray("SRCHD=AF=NOFORM"));

    // Cookies live in this browser's memory only.
    NetworkBrowser other;
    other.Navigate(m_server->url(u"/second"_s).toString());
    QVERIFY(waitIdle(other));
    QVERIFY(m_server->requests().at(2).header("Cookie").isEmpty());
}

void NetworkBrowserTest::newWindowRequest()
{
    QVERIFY(!m_browser->requestNewWindow());
    connect(m_browser, &NetworkBrowser::NewWindow2, this, [](bool& cancel) { cancel = true; });
    QVERIFY(m_browser->requestNewWindow());
}

QTEST_GUILESS_MAIN(NetworkBrowserTest)
#include "tst_networkbrowser.moc"
