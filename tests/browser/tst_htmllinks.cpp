#include "browser/HtmlLinks.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using kestrova::extractLinks;
using kestrova::Link;
using kestrova::LinkList;
using kestrova::parsePage;

namespace {

const QUrl pageAddress(u"http://soft.example.cn/list/index.htm"_s);

qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

} // namespace

// The whole way from page bytes to the link list: what is collected, from where, and what each link
// carries. The units it stands on have tests of their own (charset, addresses, visible text, parser adapter).
class HtmlLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void pagesAreParsed_data();
    void pagesAreParsed();
    void invalidUtf8BecomesReplacementCharacters();
    void baseHref_data();
    void baseHref();
    void inHeading_data();
    void inHeading();
    void linkTextsStayWithinTheirBudget_data();
    void linkTextsStayWithinTheirBudget();
};

void HtmlLinksTest::pagesAreParsed_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("links");

    // Whatever the bytes, the parser makes a document of them: only its own failure says otherwise.
    QTest::newRow("nothing at all") << QByteArray() << 0;
    QTest::newRow("plain text") << QByteArray("no markup here") << 0;
    QTest::newRow("a lone <") << QByteArray("<") << 0;
    QTest::newRow("binary") << QByteArray::fromHex("89504e470d0a1a0a00000000ff") << 0;
    QTest::newRow("a page") << QByteArray("<!DOCTYPE html><a href=\"/a\">a</a>") << 1;
}

void HtmlLinksTest::pagesAreParsed()
{
    QFETCH(QByteArray, page);
    QFETCH(int, links);
    const kestrova::ParsedPage parsed = parsePage(page, pageAddress);
    QVERIFY(parsed.parsed);
    QCOMPARE(parsed.links.size(), links);
    // A page that was not parsed is one no parse made.
    QVERIFY(!kestrova::ParsedPage{}.parsed);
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

void HtmlLinksTest::inHeading_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QList<bool>>("inHeading"); // for each link, in document order

    QTest::newRow("link in a heading") << QByteArray("<h2><a href=/a>a</a></h2>") << QList<bool>{true};
    QTest::newRow("heading, then a span") << QByteArray("<h3><span><a href=/a>a</a></span></h3>") << QList<bool>{true};
    QTest::newRow("not in a heading") << QByteArray("<h1>title</h1><p><a href=/a>a</a>") << QList<bool>{false};
    QTest::newRow("heading inside the link does not count")
        << QByteArray("<a href=/a><h4>a</h4></a>") << QList<bool>{false};
    QTest::newRow("after a heading closed")
        << QByteArray("<h5><a href=/a>a</a></h5><a href=/b>b</a>") << QList<bool>{true, false};
    // </h2> closes the link with the heading; the parser opens a copy of it for the text after.
    QTest::newRow("misnested: a copy of the link outside the heading")
        << QByteArray("<h2><a href=/a>in</h2>out</a>") << QList<bool>{true, false};
    // </a> inside a heading the link holds: the parser moves the heading out and a copy of the link into it.
    QTest::newRow("misnested: a copy of the link inside the heading")
        << QByteArray("<a href=/a>before<h6>in</a></h6>") << QList<bool>{false, true};
}

void HtmlLinksTest::inHeading()
{
    QFETCH(QByteArray, page);
    QFETCH(QList<bool>, inHeading);
    const LinkList links = extractLinks(page, pageAddress);
    QList<bool> found;
    for (const Link& link : links)
        found << link.inHeading;
    QCOMPARE(found, inHeading);
}

void HtmlLinksTest::linkTextsStayWithinTheirBudget_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("firstText");

    // A title never gets near 4 KiB; a longer text is cut there, between two characters.
    const QString longTitle = u"软件"_s.repeated(2000);
    QTest::newRow("one long text") << u"<a href=/a>%1</a>"_s.arg(longTitle).toUtf8() << 1 << longTitle.first(1365);
    const QString emoji = u"😀"_s.repeated(2000);
    QTest::newRow("four-byte characters") << u"<a href=/a>%1</a>"_s.arg(emoji).toUtf8() << 1 << emoji.first(2048);

    // Bytes that are no UTF-8 become replacement characters of three bytes: the bound holds all the same.
    QTest::newRow("stray byte at the bound") << "<a href=/a>" + QByteArray(4095, 'a') +
                                                    "\x80"
                                                    "bbbb</a>"
                                             << 1 << QString(4095, u'a');

    // A marquee ends no link, so each link holds the ones after it and the text at the end: every text
    // would walk the rest of the page.
    QByteArray nested;
    for (int i = 0; i < 100; ++i)
        nested += "<a href=/soft/" + QByteArray::number(i) + ".htm><marquee>";
    const QByteArray text = QByteArray("download ").repeated(400);
    QTest::newRow("nested links") << nested + text << 100 << QString::fromLatin1(text.trimmed());
}

void HtmlLinksTest::linkTextsStayWithinTheirBudget()
{
    QFETCH(QByteArray, page);
    QFETCH(int, links);
    QFETCH(QString, firstText);

    const LinkList found = extractLinks(page, pageAddress);
    QCOMPARE(found.size(), links);
    QCOMPARE(found[0].innerText, firstText);
    qsizetype total = 0;
    for (const Link& link : found) {
        QVERIFY2(utf8Size(link.innerText) <= kestrova::maximumLinkTextBytes, qPrintable(link.href));

        total += utf8Size(link.innerText);
    }
    QVERIFY2(total <= kestrova::linkTextBudget(page.size()), qPrintable(QString::number(total)));
}

QTEST_GUILESS_MAIN(HtmlLinksTest)
#include "tst_htmllinks.moc"
