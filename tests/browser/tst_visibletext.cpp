/*
 * Builds small pages around one link, takes that link from the parsed tree and compares the text
 * innerText gives for it. The tables cover layout and the limit per text, both through textOf,
 * which makes a fresh budget for each call. The last test calls innerText itself, because there
 * one budget has to last over several texts.
 */
#include "browser/MyhtmlAdapter.h"
#include "browser/VisibleText.h"

#include <QTest>

#include <string>

using namespace Qt::StringLiterals;
using kestrova::TextBudget;
using kestrova::html::Node;
using kestrova::html::Tag;

namespace {

// The first link of a page, parsed on this thread.
Node firstLink(const QByteArray& page)
{
    Node link;
    kestrova::html::walk(
        kestrova::html::parseDocument(page, 2048),
        [&](Node node) {
            // The first test keeps the link already found should the walk visit further nodes
            // after the callback has returned false.
            if (!link && node.is(Tag::A))
                link = node;
            return !link;
        },
        [](Node, bool) {});
    return link;
}

// Limits count bytes of UTF-8, not characters. The default total of 1 << 20 is far above what
// these pages cost, so perText is the limit that acts.
QString textOf(const QByteArray& link, qsizetype perText = 4096, qsizetype total = 1 << 20)
{
    std::string buffer;
    TextBudget budget(perText, total);
    return kestrova::innerText(firstLink(link), buffer, budget);
}

} // namespace

// A link's innerText as a browser renders it, and the budget that bounds it.
class VisibleTextTest : public QObject
{
    Q_OBJECT
private slots:
    void rendersAsABrowser_data();
    void rendersAsABrowser();
    void cutAtItsBound_data();
    void cutAtItsBound();
    void pageBudgetIsShared();
};

void VisibleTextTest::rendersAsABrowser_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QString>("text");

    QTest::newRow("white space collapses")
        << QByteArray("<a href=/x>   many     spaces\n   and\ttabs   </a>") << u"many spaces and tabs"_s;
    QTest::newRow("inline elements") << QByteArray("<a href=/x><b>bold</b><i> italic </i>  <span>span</span></a>")
                                     << u"bold italic span"_s;
    QTest::newRow("script and style") << QByteArray("<a href=/x>visible<script>x=1</script><style>a{}</style> text</a>")
                                      << u"visible text"_s;
    // U+00A0 is not collapsible white space, so it survives even at the ends, where ordinary
    // spaces are trimmed.
    QTest::newRow("no-break spaces stay")
        << QByteArray("<a href=/x>&nbsp;no&nbsp;break&nbsp;</a>") << u"\u00A0no\u00A0break\u00A0"_s;
    // The break between the lines gives a newline, the one at the end gives none.
    QTest::newRow("line breaks") << QByteArray("<a href=/x>line one<br>line two<br></a>") << u"line one\nline two"_s;
    QTest::newRow("blocks") << QByteArray("<a href=/x><div>first</div><div>second</div></a>") << u"first\nsecond"_s;
    // Paragraphs are set apart by an empty line, so two newlines, where plain blocks get one.
    QTest::newRow("paragraphs") << QByteArray("<a href=/x><p>one</p><p>two</p></a>") << u"one\n\ntwo"_s;
    QTest::newRow("hidden child") << QByteArray("<a href=/x>shown<span hidden> hidden</span></a>") << u"shown"_s;
    QTest::newRow("pre keeps its spaces")
        << QByteArray("<a href=/x><pre>  pre   kept\n  as is</pre></a>") << u"pre   kept\n  as is"_s;
    // A tab separates cells and a newline rows, with neither after the last one.
    QTest::newRow("table cells and rows")
        << QByteArray("<a href=/x><table><tr><td>a1</td><td> b1 </td></tr><tr><th>a2</th></tr></table></a>")
        << u"a1\tb1\na2"_s;
    QTest::newRow("form controls")
        << QByteArray("<a href=/x>pick<select><option>one</option></select><textarea>typed</textarea>"
                      "<noscript>no script</noscript> done</a>")
        << u"pick\none\ndone"_s;
    // Being hidden counts for elements inside the link, as in "hidden child", not for the link
    // itself. Its white space still collapses.
    QTest::newRow("hidden link gives its text")
        << QByteArray("<a href=/x hidden>  hidden\n   link </a>") << u"hidden link"_s;
}

void VisibleTextTest::rendersAsABrowser()
{
    QFETCH(QByteArray, link);
    QFETCH(QString, text);
    QCOMPARE(textOf(link), text);
}

void VisibleTextTest::cutAtItsBound_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<int>("perText");
    QTest::addColumn<QString>("text");

    QTest::newRow("within the bound") << QByteArray("<a href=/x>abcdef</a>") << 6 << u"abcdef"_s;
    QTest::newRow("ASCII") << QByteArray("<a href=/x>abcdef</a>") << 4 << u"abcd"_s;
    // Never in the middle of a character: 3 + 3 bytes fit in 7, the third character does not.
    QTest::newRow("three-byte characters") << u"<a href=/x>软件下载</a>"_s.toUtf8() << 7 << u"软件"_s;
    // One character is 4 bytes and two would be 8, over the limit of 7.
    QTest::newRow("four-byte characters") << u"<a href=/x>😀😀😀</a>"_s.toUtf8() << 7 << u"😀"_s;
    // The space between the elements counts too: 2 + 1 + 2 = 5, which leaves nothing for the
    // paragraph.
    QTest::newRow("spread over elements")
        << QByteArray("<a href=/x><b>ab</b> <i>cd</i><p>ef</p></a>") << 5 << u"ab cd"_s;
    QTest::newRow("nothing allowed") << QByteArray("<a href=/x>abc</a>") << 0 << QString();
}

void VisibleTextTest::cutAtItsBound()
{
    QFETCH(QByteArray, link);
    QFETCH(int, perText);
    QFETCH(QString, text);
    QCOMPARE(textOf(link, perText), text);
}

void VisibleTextTest::pageBudgetIsShared()
{
    // Each element walked costs one, each byte of text one: the second text gets what the first left.
    const Node link = firstLink("<a href=/x>abcdefgh</a>");
    std::string buffer;
    TextBudget budget(100, 14);
    // Costs 8 bytes and 1 element, so 14 falls to 5. The next call pays 1 for the element and has
    // 4 bytes left, hence "abcd", and the third finds nothing.
    QCOMPARE(kestrova::innerText(link, buffer, budget), u"abcdefgh"_s);
    QCOMPARE(budget.remaining(), 14 - 8 - 1);
    QCOMPARE(kestrova::innerText(link, buffer, budget), u"abcd"_s);
    QCOMPARE(budget.remaining(), 0);
    QCOMPARE(kestrova::innerText(link, buffer, budget), QString());
}

QTEST_GUILESS_MAIN(VisibleTextTest)
#include "tst_visibletext.moc"
