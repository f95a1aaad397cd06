#include "browser/HtmlLinks.h"
#include "browser/MyhtmlAdapter.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using kestrova::extractLinks;
using kestrova::Link;
using kestrova::LinkList;
using kestrova::html::Node;
using kestrova::html::Tag;

namespace {

const QUrl pageAddress(u"http://soft.example.cn/list/index.htm"_s);

// The first HTML element of that tag, parsed on this thread.
Node firstOf(const QByteArray& page, Tag tag)
{
    Node found;
    kestrova::html::walk(
        kestrova::html::parseDocument(page, kestrova::maximumOpenElements),
        [&](Node node) {
            if (!found && node.is(tag))
                found = node;
            return !found;
        },
        [](Node, bool) {});
    return found;
}

} // namespace

// The parser as the rest of the browser room sees it: the node API, and what the adapter mends or bounds
// in myhtml (ends of input, trimmed texts, nesting depth, reuse of the thread's parser).
class MyhtmlAdapterTest : public QObject
{
    Q_OBJECT
private slots:
    void nodeApi();
    void attributes_data();
    void attributes();
    void deepNestingNeedsNoStack();
    void pageEndingInsideMarkup_data();
    void pageEndingInsideMarkup();
    void textJoinedOntoTrimmedText_data();
    void textJoinedOntoTrimmedText();
    void emptyPages_data();
    void emptyPages();
};

void MyhtmlAdapterTest::nodeApi()
{
    const Node link = firstOf("<p>x<a href=/a>one<b>two</b></a><!--c--><svg><a href=/b></a></svg>", Tag::A);
    QVERIFY(link);
    QVERIFY(link.isHtml());
    QVERIFY(link.parent().is(Tag::P));
    const Node text = link.firstChild();
    QVERIFY(text.tag() == Tag::Text);
    QCOMPARE(text.text().toByteArray(), QByteArray("one"));
    QVERIFY(text.parent() == link);
    QVERIFY(!text.firstChild());
    QCOMPARE(text.nextSibling().firstChild().text().toByteArray(), QByteArray("two"));
    QVERIFY(!text.nextSibling().nextSibling());
    QVERIFY(link.nextSibling().tag() == Tag::Comment);
    // An <a> in SVG is SVG's own element.
    const Node svgLink = link.nextSibling().nextSibling().firstChild();
    QVERIFY(svgLink.tag() == Tag::A);
    QVERIFY(!svgLink.isHtml());
    QVERIFY(!svgLink.is(Tag::A));
    QVERIFY(!Node().is(Tag::A));
}

void MyhtmlAdapterTest::attributes_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("href");

    QTest::newRow("value") << QByteArray("<a href=\"/soft/1.htm\">") << true << QByteArray("/soft/1.htm");
    QTest::newRow("entities decoded") << QByteArray("<a href=\"?a=1&amp;b=2\">") << true << QByteArray("?a=1&b=2");
    QTest::newRow("upper-case name") << QByteArray("<a HREF=x>") << true << QByteArray("x");
    QTest::newRow("first of two") << QByteArray("<a href=1 href=2>") << true << QByteArray("1");
    QTest::newRow("no value") << QByteArray("<a href>") << true << QByteArray();
    QTest::newRow("absent") << QByteArray("<a name=x>") << false << QByteArray();
}

void MyhtmlAdapterTest::attributes()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, present);
    QFETCH(QByteArray, href);
    const Node link = firstOf(page, Tag::A);
    QVERIFY(link);
    QCOMPARE(link.hasAttribute("href"), present);
    const std::optional<QByteArrayView> value = link.attribute("href");
    QCOMPARE(value.has_value(), present);
    if (value)
        QCOMPARE(value->toByteArray(), href);
}

void MyhtmlAdapterTest::pageEndingInsideMarkup_data()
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

void MyhtmlAdapterTest::pageEndingInsideMarkup()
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

void MyhtmlAdapterTest::textJoinedOntoTrimmedText_data()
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

void MyhtmlAdapterTest::textJoinedOntoTrimmedText()
{
    QFETCH(QByteArray, page);
    QFETCH(LinkList, expected);
    QCOMPARE(extractLinks(page, pageAddress), expected);
}

void MyhtmlAdapterTest::deepNestingNeedsNoStack()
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

void MyhtmlAdapterTest::emptyPages_data()
{
    QTest::addColumn<QByteArray>("page");

    QTest::newRow("no bytes") << QByteArray();
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF");
    // Found by the fuzzer: a UTF-16 mark and half a character decode to nothing at all.
    QTest::newRow("UTF-16 mark and one byte") << QByteArray("\xFE\xFF\xD5");
}

void MyhtmlAdapterTest::emptyPages()
{
    QFETCH(QByteArray, page);
    QCOMPARE(extractLinks(page, pageAddress).size(), 0);
    // The parser this thread keeps still works afterwards.
    QCOMPARE(extractLinks("<a href=\"/x\">x</a>", pageAddress),
             (LinkList{Link{u"http://soft.example.cn/x"_s, u"x"_s}}));
}

QTEST_GUILESS_MAIN(MyhtmlAdapterTest)
#include "tst_myhtmladapter.moc"
