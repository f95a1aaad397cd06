#include "browser/HtmlLinks.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;
using kestrova::declaredCharset;
using kestrova::extractLinks;
using kestrova::Link;
using kestrova::LinkList;

namespace {

const QUrl pageAddress(u"http://soft.example.cn/list/index.htm"_s);

} // namespace

class HtmlLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void declaredCharset_data();
    void declaredCharset();
    void decodesDeclaredEncoding_data();
    void decodesDeclaredEncoding();
    void invalidUtf8BecomesReplacementCharacters();
    void deepNestingNeedsNoStack();
    void pageEndingInsideMarkup_data();
    void pageEndingInsideMarkup();
    void textJoinedOntoTrimmedText_data();
    void textJoinedOntoTrimmedText();
    void emptyPages_data();
    void emptyPages();
    void baseHref_data();
    void baseHref();
    void resolvesAsABrowser_data();
    void resolvesAsABrowser();
};

void HtmlLinksTest::declaredCharset_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("none") << QByteArray("<p>x") << QByteArray("text/html") << QByteArray();
    QTest::newRow("header") << QByteArray("<p>x") << QByteArray("text/html; charset=GBK") << QByteArray("gbk");
    QTest::newRow("header, quoted") << QByteArray("<p>x") << QByteArray("text/html;Charset=\"gb2312\"")
                                    << QByteArray("gb2312");
    QTest::newRow("header wins over meta")
        << QByteArray("<meta charset=big5>") << QByteArray("text/html; charset=utf-8") << QByteArray("utf-8");
    QTest::newRow("meta charset") << QByteArray("<html><head><META CHARSET='GB18030'>") << QByteArray()
                                  << QByteArray("gb18030");
    QTest::newRow("meta http-equiv") << QByteArray(
                                            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">")
                                     << QByteArray() << QByteArray("gbk");
    QTest::newRow("meta inside a comment is no declaration")
        << QByteArray("<!-- <meta charset=gbk> --><meta charset=big5>") << QByteArray() << QByteArray("big5");
    QTest::newRow("meta past the first 1024 bytes")
        << QByteArray(1100, ' ') + "<meta charset=gbk>" << QByteArray() << QByteArray();
    QTest::newRow("a <metadata> tag is no meta")
        << QByteArray("<metadata charset=gbk>") << QByteArray() << QByteArray();
    QTest::newRow("byte-order mark wins over header")
        << QByteArray("\xEF\xBB\xBF<p>x") << QByteArray("text/html; charset=gbk") << QByteArray("utf-8");
    QTest::newRow("UTF-16 byte-order mark")
        << QByteArray("\xFF\xFE<\0p\0", 6) << QByteArray() << QByteArray("utf-16le");
}

void HtmlLinksTest::declaredCharset()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QCOMPARE(kestrova::declaredCharset(page, contentType), charset);
}

void HtmlLinksTest::decodesDeclaredEncoding_data()
{
    QTest::addColumn<QByteArray>("encoder");     // how the test writes the page
    QTest::addColumn<QByteArray>("contentType"); // what the server says
    QTest::addColumn<QString>("meta");           // what the page says
    QTest::addColumn<QString>("text");           // the link text it must read back

    QTest::newRow("GBK in header") << QByteArray("GB18030") << QByteArray("text/html; charset=gbk") << QString()
                                   << u"迅雷下载 绿色版"_s;
    QTest::newRow("gb2312 label, GBK-only characters")
        << QByteArray("GB18030") << QByteArray() << u"<meta charset=gb2312>"_s << u"腾讯電腦管家 €"_s;
    QTest::newRow("GB18030 four-byte characters")
        << QByteArray("GB18030") << QByteArray() << u"<meta charset=gb18030>"_s << u"𠀀𪚥 下载"_s;
    QTest::newRow("Big5") << QByteArray("Big5") << QByteArray("text/html; charset=big5") << QString() << u"軟體下載"_s;
    QTest::newRow("latin1 label is windows-1252")
        << QByteArray("windows-1252") << QByteArray("text/html; charset=iso-8859-1") << QString() << u"Café €"_s;
    QTest::newRow("UTF-8 declared") << QByteArray("UTF-8") << QByteArray() << u"<meta charset=utf-8>"_s
                                    << u"软件 下载"_s;
    QTest::newRow("nothing declared is UTF-8") << QByteArray("UTF-8") << QByteArray() << QString() << u"软件 下载"_s;
    // A page cannot claim UTF-16 from inside itself: bytes that parse at all are ASCII-compatible.
    QTest::newRow("meta utf-16 means UTF-8")
        << QByteArray("UTF-8") << QByteArray() << u"<meta charset=utf-16>"_s << u"软件"_s;
    QTest::newRow("unknown label falls back to UTF-8")
        << QByteArray("UTF-8") << QByteArray("text/html; charset=x-no-such-thing") << QString() << u"软件"_s;
}

void HtmlLinksTest::decodesDeclaredEncoding()
{
    QFETCH(QByteArray, encoder);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, meta);
    QFETCH(QString, text);
    QStringEncoder encode(encoder.constData());
    QVERIFY(encode.isValid());
    const QByteArray page = encode(meta + u"<a href=\"/soft/1.htm\">"_s + text + u"</a>"_s);
    QVERIFY(!encode.hasError());

    const LinkList links = extractLinks(page, pageAddress, contentType);
    QCOMPARE(links, (LinkList{{u"http://soft.example.cn/soft/1.htm"_s, text}}));
}

void HtmlLinksTest::invalidUtf8BecomesReplacementCharacters()
{
    const QByteArray page = "<a href=\"/a\xFF\xFE.htm\">bad \xC3\x28 bytes\x80</a><a href=\"/next\">next</a>";
    const LinkList links = extractLinks(page, pageAddress);
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0].innerText, u"bad \uFFFD( bytes\uFFFD"_s);
    QCOMPARE(links[0].href, u"http://soft.example.cn/a%EF%BF%BD%EF%BF%BD.htm"_s);
    QCOMPARE(links[1].href, u"http://soft.example.cn/next"_s);
}

void HtmlLinksTest::pageEndingInsideMarkup_data()
{
    QTest::addColumn<QByteArray>("ending");

    // Cut-off pages: each unfinished construct is dropped as a browser drops it, and the parser copies no
    // overlapping memory on the way (the sanitizer build checks that).
    QTest::newRow("tag name") << QByteArray("<metta");
    QTest::newRow("end tag") << QByteArray("</abc");
    QTest::newRow("lone less-than") << QByteArray("<");
    QTest::newRow("quoted attribute") << QByteArray("<a href=\"/y>yy");
    QTest::newRow("self-closing") << QByteArray("<a b=\"c\"/");
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE html PUBLIC \"x");
    QTest::newRow("comment") << QByteArray("<!-- open");
    QTest::newRow("textarea end tag") << QByteArray("<textarea>aaaa</tex");
    QTest::newRow("cdata") << QByteArray("<svg><![CDATA[ xx");
    QTest::newRow("plaintext") << QByteArray("<plaintext>aaaa<a");
    // Found by fuzzing: myhtml copied overlapping memory at the end of this one.
    QFile found(QStringLiteral(KESTROVA_TEST_DATA "/browser/cut-tag-after-line-breaks.bin"));
    QVERIFY(found.open(QIODevice::ReadOnly));
    QTest::newRow("line breaks and a cut tag") << found.readAll();
}

void HtmlLinksTest::pageEndingInsideMarkup()
{
    QFETCH(QByteArray, ending);
    // Alone it holds no finished link.
    QVERIFY(extractLinks(ending, pageAddress).isEmpty());
    const LinkList links =
        extractLinks("<p>first <a href=\"/soft/1.htm\">one</a> text before the end " + ending, pageAddress);
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0], (Link{u"http://soft.example.cn/soft/1.htm"_s, u"one"_s}));

    // A link still open at the cut keeps the text it got so far (a <plaintext> adds its own as text).
    const LinkList open = extractLinks("<a href=\"/soft/2.htm\">open link text " + ending, pageAddress);
    QCOMPARE(open.size(), 1);
    QVERIFY2(open[0].innerText.startsWith(u"open link text"_s), qPrintable(open[0].innerText));
}

void HtmlLinksTest::textJoinedOntoTrimmedText_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<LinkList>("expected");

    // The parser trims white space off the front of these texts, then joins later text onto them. The join
    // once wrote past the end of the trimmed text's memory: over the link that stood between the two in
    // the first row (a table pushes the text after its row out in front of itself), onto the joined text
    // itself in the second (found by fuzzing, seen under the sanitizers), and unseen in the others.
    const LinkList one{{u"http://soft.example.cn/soft/1.htm"_s, u"one"_s}};
    QTest::newRow("text pushed out of a table")
        << "<!doctype html>\n" + QByteArray(40, ' ') +
               "a<table><tr><td><a href=/soft/1.htm>one</a></td></tr>bcdefghijklmnopqrstuvwxyz0123</table>"
        << one;
    QTest::newRow("white space and a NUL before the first text")
        << "<!doctype html>\n" + QByteArray(16, ' ') + '\0' + "a</b>bcdefghijklm<a href=/soft/1.htm>one</a>" << one;
    QTest::newRow("white space after the head")
        << "<html><head></head>" + QByteArray(40, ' ') + "a</b>bcdefghijklmnop<a href=/soft/1.htm>one</a>" << one;
    QTest::newRow("line break opening a <pre>") << QByteArray("<a href=/soft/1.htm><pre>\nab</b>cd</b>ef</pre></a>")
                                                << LinkList{{u"http://soft.example.cn/soft/1.htm"_s, u"abcdef"_s}};
}

void HtmlLinksTest::textJoinedOntoTrimmedText()
{
    QFETCH(QByteArray, page);
    QFETCH(LinkList, expected);
    QCOMPARE(extractLinks(page, pageAddress), expected);
}

void HtmlLinksTest::deepNestingNeedsNoStack()
{
    // Far deeper than the cap on nesting: the page is cut once the parser gets there. Everything up to
    // the cut stays, the deep link's text included; what comes after it is gone.
    const int depth = 200'000;
    const QByteArray page = "<a href=\"/before\">before</a><a href=\"/deep\">top" +
                            QByteArray("<span>").repeated(depth) + "bottom" + QByteArray("</span>").repeated(depth) +
                            "</a><a href=\"/after\">after</a>";
    const LinkList links = extractLinks(page, pageAddress);
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0], (Link{u"http://soft.example.cn/before"_s, u"before"_s}));
    QCOMPARE(links[1].href, u"http://soft.example.cn/deep"_s);
    QCOMPARE(links[1].innerText, u"top"_s);

    // Just under the cap nothing is cut.
    const int fits = int(kestrova::maximumOpenElements) - 10;
    const QByteArray fitting = "<a href=\"/deep\">top" + QByteArray("<span>").repeated(fits) + "bottom" +
                               QByteArray("</span>").repeated(fits) + "</a><a href=\"/after\">after</a>";
    const LinkList all = extractLinks(fitting, pageAddress);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].innerText, u"topbottom"_s);
    QCOMPARE(all[1], (Link{u"http://soft.example.cn/after"_s, u"after"_s}));
}

void HtmlLinksTest::emptyPages_data()
{
    QTest::addColumn<QByteArray>("page");

    QTest::newRow("no bytes") << QByteArray();
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF");
    // Found by the fuzzer: a UTF-16 mark and half a character decode to nothing at all.
    QTest::newRow("UTF-16 mark and one byte") << QByteArray("\xFE\xFF\xD5");
}

void HtmlLinksTest::emptyPages()
{
    QFETCH(QByteArray, page);
    QCOMPARE(extractLinks(page, pageAddress).size(), 0);
    // The parser this thread keeps still works afterwards.
    QCOMPARE(extractLinks("<a href=\"/x\">x</a>", pageAddress),
             (LinkList{Link{u"http://soft.example.cn/x"_s, u"x"_s}}));
}

void HtmlLinksTest::baseHref_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("href");

    QTest::newRow("relative base resolves against the page")
        << QByteArray("<base href=\"../mirror/\"><a href=\"a.htm\">") << u"http://soft.example.cn/mirror/a.htm"_s;
    QTest::newRow("base after the link still counts")
        << QByteArray("<a href=\"a.htm\">x</a><base href=\"https://cdn.example.net/d/\">")
        << u"https://cdn.example.net/d/a.htm"_s;
    QTest::newRow("base without href is skipped")
        << QByteArray("<base target=_blank><base href=\"/other/\"><a href=\"a.htm\">")
        << u"http://soft.example.cn/other/a.htm"_s;
    QTest::newRow("javascript base is ignored") << QByteArray("<base href=\"javascript:alert(1)//\"><a href=\"a.htm\">")
                                                << u"http://soft.example.cn/list/a.htm"_s;
    QTest::newRow("base inside a template is not in the document")
        << QByteArray("<template><base href=\"/t/\"></template><a href=\"a.htm\">")
        << u"http://soft.example.cn/list/a.htm"_s;
}

void HtmlLinksTest::baseHref()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, href);
    const LinkList links = extractLinks(page, pageAddress);
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0].href, href);
}

void HtmlLinksTest::resolvesAsABrowser_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("resolved");

    // Addresses a result page writes as the browser serializes them come back unchanged; the rows around
    // them each differ in one detail that the browser does change.
    QTest::newRow("absolute, canonical") << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s
                                         << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s;
    QTest::newRow("root relative, canonical")
        << u"/search?q=%E4%B8%8B&first=11"_s << u"https://cn.bing.com/search?q=%E4%B8%8B&first=11"_s;
    QTest::newRow("other scheme than the page's") << u"http://soft.example.cn/x"_s << u"http://soft.example.cn/x"_s;
    QTest::newRow("dot file is no dot segment") << u"/a/.hidden/x"_s << u"https://cn.bing.com/a/.hidden/x"_s;
    QTest::newRow("numeric host") << u"https://10.0.0.1/x"_s << u"https://10.0.0.1/x"_s;
    QTest::newRow("no path") << u"https://soft.example.cn"_s << u"https://soft.example.cn/"_s;
    QTest::newRow("query without path") << u"https://soft.example.cn?x"_s << u"https://soft.example.cn/?x"_s;
    QTest::newRow("dot segments, plain and escaped")
        << u"https://soft.example.cn/a/./b/%2E%2E/c"_s << u"https://soft.example.cn/a/c"_s;
    QTest::newRow("relative dot segments") << u"/a/b/../c"_s << u"https://cn.bing.com/a/c"_s;
    QTest::newRow("apostrophe in query") << u"https://soft.example.cn/q?it's"_s
                                         << u"https://soft.example.cn/q?it%27s"_s;
    QTest::newRow("bar and caret in path") << u"/p|q^r"_s << u"https://cn.bing.com/p%7Cq%5Er"_s;
    QTest::newRow("backtick in fragment") << u"/x#a`b"_s << u"https://cn.bing.com/x#a%60b"_s;
    QTest::newRow("upper-case host") << u"https://Soft.Example.cn/x"_s << u"https://soft.example.cn/x"_s;
    QTest::newRow("default port") << u"https://soft.example.cn:443/x"_s << u"https://soft.example.cn/x"_s;
    QTest::newRow("backslash") << u"https://soft.example.cn/a\\b"_s << u"https://soft.example.cn/a/b"_s;
    QTest::newRow("protocol relative") << u"//soft.example.cn/x?y#z"_s << u"https://soft.example.cn/x?y#z"_s;
    QTest::newRow("protocol relative, no path") << u"//soft.example.cn"_s << u"https://soft.example.cn/"_s;
    QTest::newRow("protocol relative, dot segment") << u"//soft.example.cn/a/../b"_s << u"https://soft.example.cn/b"_s;
    QTest::newRow("non-ASCII path") << u"/软件"_s << u"https://cn.bing.com/%E8%BD%AF%E4%BB%B6"_s;
}

void HtmlLinksTest::resolvesAsABrowser()
{
    QFETCH(QString, written);
    QFETCH(QString, resolved);
    QString attribute = written;
    attribute.replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s);
    const LinkList links =
        extractLinks(u"<a href=\"%1\">x</a>"_s.arg(attribute).toUtf8(), QUrl(u"https://cn.bing.com/search?q=x"_s));
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0].href, resolved);
}

QTEST_GUILESS_MAIN(HtmlLinksTest)
#include "tst_htmllinks.moc"
