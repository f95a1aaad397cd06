/*
 * Checks how an outline of an HTML page is built, searched and read back. Outlines come from two
 * sources: parsePage() on page bytes, and a Builder driven by hand with the openElement, text and
 * closeElement calls a parser would make, ended by finish(). Elements are numbered from 0 in the
 * order they open, so the hand-built tests can compare plain indices. Searches take a Selector,
 * which has to be parsed first and yields nothing for syntax it does not support. The remaining
 * tests cover the limits on text and elements, and input whose elements are never closed.
 */
#include "browser/HtmlLinks.h"
#include "browser/PageOutline.h"

#include <QTest>

#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;
using kestrova::PageOutline;
using kestrova::parsePage;

namespace {

using Attributes = std::initializer_list<PageOutline::Attribute>;

// A result list in the engine's shape, with the traps a matcher falls into: a class that only starts
// like the wanted one, an item outside the list, code and markup that are text to the parser.
const QByteArray resultsPage = R"(<!DOCTYPE html><html><head><title>
  kestrova   下载 - Search</title><style>li.b_algo { color: red }</style></head>
<body><div id="b_content"><ol id="b_results" class="list main">
<li class="b_algo first"><h2><a href="/a">Alpha</a></h2><p>one <b>two</b></p></li>
<li class="b_algo"><h2><a href="/b">Beta</a></h2><script>var text = "not shown";</script></li>
<li class="b_algox"><a href="/c">Gamma</a></li>
<li class="b_pag"><nav><a href="/p2">2</a></nav></li>
</ol></div><div class="b_algo">outside</div>
<div class="a"><div class="b"><div class="a"><p>deep</p></div></div></div>
<svg><title>icon title</title></svg>
<noscript><p>enable scripts</p></noscript>
<template><li class="b_algo">stamped later</li></template>
<form action="/challenge/verify" name="check" style="x"><input name="q" type="hidden"></form>
</body></html>)";

// The text of every match, in document order.
QStringList matchTexts(const PageOutline& outline, const QString& text)
{
    // A selector that does not parse gives a marker text instead of an empty list, so a row that
    // expects no matches cannot pass because of a mistyped selector.
    const std::optional<PageOutline::Selector> selector = PageOutline::Selector::parse(text);
    if (!selector)
        return {u"<invalid>"_s};
    QStringList texts;
    // match() returns an optional; it can be dereferenced here because i stays below count() for
    // the same selector.
    for (int i = 0; i < outline.count(*selector); ++i)
        texts.append(outline.text(*outline.match(*selector, i)));
    return texts;
}

// Returns the index of the single match, or -1 when the selector is invalid, matches nothing or
// matches more than once. Element indices start at 0, so -1 cannot be mistaken for one.
int only(const PageOutline& outline, const QString& text)
{
    const std::optional<PageOutline::Selector> selector = PageOutline::Selector::parse(text);
    if (!selector || outline.count(*selector) != 1)
        return -1;
    return *outline.match(*selector, 0);
}

} // namespace

// Each slot whose name ends in _data fills the table for the slot of the same name, which Qt Test
// then runs once per row. The tests share only the constant page above; every outline is made
// inside the test that uses it.
class PageOutlineTest : public QObject
{
    Q_OBJECT
private slots:
    void selectorSyntax_data();
    void selectorSyntax();
    void matchesOnAParsedPage_data();
    void matchesOnAParsedPage();
    void parsedPageFacts();
    void titleIsTheFirstHtmlTitle_data();
    void titleIsTheFirstHtmlTitle();
    void textNestsAndLeavesCodeOut();
    void keptAttributes();
    void matchesWithin();
    void matchesInScopes();
    void elementCapKeepsTextOfWhatStays();
    void elementCapIsSaid();
    void textCapCutsBetweenCharacters();
    void unclosedElementsEndAtTheEnd();
};

// The accepted syntax is small: a tag or *, classes and ids in one compound, and blanks between
// compounds for descendants. Everything else has to fail as a whole, since a selector read only in
// part would match other elements than its writer meant.
void PageOutlineTest::selectorSyntax_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("valid");

    QTest::newRow("tag") << u"li"_s << true;
    QTest::newRow("compound") << u"li.b_algo.first#x"_s << true;
    // Blanks at the start are ignored, and a mixed run of spaces and tabs counts as one descendant
    // step.
    QTest::newRow("descendants, loose blanks") << u"  #b_results \t li.b_algo  h2 "_s << true;
    QTest::newRow("universal") << u"* a"_s << true;
    QTest::newRow("non-ASCII class") << u".结果"_s << true;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("blank") << u"   "_s << false;
    // A dot or hash needs a name after it, even when the tag before it would be valid alone.
    QTest::newRow("lone dot") << u"li."_s << false;
    QTest::newRow("lone hash") << u"#"_s << false;
    QTest::newRow("child combinator") << u"ol > li"_s << false;
    QTest::newRow("list") << u"a, b"_s << false;
    QTest::newRow("attribute") << u"a[href]"_s << false;
    QTest::newRow("pseudo-class") << u"a:hover"_s << false;
}

void PageOutlineTest::selectorSyntax()
{
    QFETCH(QString, selector);
    QFETCH(bool, valid);
    QCOMPARE(PageOutline::Selector::parse(selector).has_value(), valid);
}

// The expected texts are read off resultsPage. "Alpha one two" joins a heading and a paragraph
// that have no blank between them in the markup, and "Beta" stands alone because the script beside
// it gives no text.
void PageOutlineTest::matchesOnAParsedPage_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("class on a tag") << u"li.b_algo"_s << QStringList{u"Alpha one two"_s, u"Beta"_s};
    QTest::newRow("class alone") << u".b_algo"_s << QStringList{u"Alpha one two"_s, u"Beta"_s, u"outside"_s};
    QTest::newRow("inside an id") << u"#b_results li.b_algo"_s << QStringList{u"Alpha one two"_s, u"Beta"_s};
    QTest::newRow("ancestor two levels up") << u"#b_content .b_algo"_s << QStringList{u"Alpha one two"_s, u"Beta"_s};
    QTest::newRow("three steps") << u"#b_results li h2"_s << QStringList{u"Alpha"_s, u"Beta"_s};
    QTest::newRow("two classes") << u"#b_results .b_algo.first h2"_s << QStringList{u"Alpha"_s};
    // The page writes the classes as "list main" and the selector asks for them the other way
    // round: order does not count. The text is that of the whole list, so it also holds "Gamma"
    // and "2" from the items that are not b_algo.
    QTest::newRow("classes listed with other blanks")
        << u"ol.main.list"_s << QStringList{u"Alpha one two Beta Gamma 2"_s};
    QTest::newRow("tag name ignores case") << u"LI.b_algo"_s << QStringList{u"Alpha one two"_s, u"Beta"_s};
    QTest::newRow("class keeps case") << u".B_ALGO"_s << QStringList{};
    QTest::newRow("class is a whole word") << u".b_alg"_s << QStringList{};
    // Both classes occur on list items of the page, but on different ones. A compound has to hold
    // on one element.
    QTest::newRow("classes that no element has together") << u"li.b_algo.b_pag"_s << QStringList{};
    QTest::newRow("an element is not its own descendant") << u"#b_results #b_results"_s << QStringList{};
    QTest::newRow("steps out of order") << u"li #b_results"_s << QStringList{};
    // The ancestors of the paragraph are, from the inside out, a, b, a. The inner a lies between
    // the paragraph and b, and the matcher has to pass over it.
    QTest::newRow("steps need not be parents") << u".a .b p"_s << QStringList{u"deep"_s};
    // With the same nesting, the step .a has to settle on the inner div, which has .b above it.
    // The outer .a has no .b above it, so a matcher that tried that one alone would miss the
    // paragraph.
    QTest::newRow("the nearest match of a step") << u".b .a p"_s << QStringList{u"deep"_s};
    // There is just one .b above the paragraph, and it may not be counted for both steps.
    QTest::newRow("one ancestor serves one step") << u".b .b p"_s << QStringList{};
    QTest::newRow("nav inside an item") << u"li nav a"_s << QStringList{u"2"_s};
    // The star needs an element between the list and the link. The li serves for each link,
    // including Gamma and 2, which have no heading around them.
    QTest::newRow("universal descendant")
        << u"#b_results * a"_s << QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"2"_s};
    QTest::newRow("template content is no part of the document") << u"template li"_s << QStringList{};
    QTest::newRow("foreign element by its name") << u"svg title"_s << QStringList{u"icon title"_s};
}

void PageOutlineTest::matchesOnAParsedPage()
{
    QFETCH(QString, selector);
    QFETCH(QStringList, texts);
    const PageOutline outline = parsePage(resultsPage, QUrl(u"https://cn.bing.com/search?q=x"_s)).outline;
    QCOMPARE(matchTexts(outline, selector), texts);
}

// Reads one parsed page through the accessors: title, attributes, parents, classes and text. The
// body text shows in one string what counts as text: the SVG title does, while the document title,
// scripts and template content do not.
void PageOutlineTest::parsedPageFacts()
{
    const kestrova::ParsedPage page = parsePage(resultsPage, QUrl(u"https://cn.bing.com/search?q=x"_s));
    // The four are /a, /b, /c and /p2; the form's action is not counted among them.
    QCOMPARE(page.links.size(), 4); // the outline takes nothing from the links
    const PageOutline& outline = page.outline;
    QCOMPARE(outline.title(), u"kestrova 下载 - Search"_s);

    const int form = only(outline, u"form"_s);
    // Ends the test here if the form was not found exactly once, before -1 is used as an element
    // index below.
    QVERIFY(form >= 0);
    QCOMPARE(outline.attribute(form, u"action"), u"/challenge/verify"_s);
    QCOMPARE(outline.attribute(form, u"name"), u"check"_s);
    // An attribute that is dropped and one that the page never had give the same empty answer, so
    // a caller cannot tell the two apart.
    QCOMPARE(outline.attribute(form, u"style"), QString());  // not kept
    QCOMPARE(outline.attribute(form, u"method"), QString()); // kept, but absent
    QCOMPARE(outline.tagName(outline.parent(form)), u"body"_s);

    const int list = only(outline, u"#b_results"_s);
    QCOMPARE(outline.tagName(list), u"ol"_s);
    QCOMPARE(outline.classes(list), (QStringList{u"list"_s, u"main"_s}));
    // Scripts, styles and noscript (markup to a parser that runs scripts) are no text.
    QCOMPARE(outline.text(only(outline, u"body"_s)), u"Alpha one two Beta Gamma 2 outside deep icon title"_s);
}

// Rows cover a missing, empty, untidy and repeated title. QCOMPARE treats a null and an empty
// QString as equal, so the first two rows do not tell a missing title from an empty one.
void PageOutlineTest::titleIsTheFirstHtmlTitle_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("title");

    QTest::newRow("none") << QByteArray("<p>no title</p>") << QString();
    QTest::newRow("empty") << QByteArray("<title></title><p>x") << QString();
    QTest::newRow("collapsed") << QByteArray("<title>\n a \t b\n</title>") << u"a b"_s;
    // Character references are decoded, and the no-break space comes out as an ordinary blank.
    QTest::newRow("entities") << QByteArray("<title>A &amp; B&nbsp;&lt;1&gt;</title>") << u"A & B <1>"_s;
    QTest::newRow("first of two") << QByteArray("<title>one</title><body><title>two</title>") << u"one"_s;
    // The SVG title comes first in the document, so taking the first element named title would
    // give "icon".
    QTest::newRow("an SVG title is no document title")
        << QByteArray("<body><svg><title>icon</title></svg><title>page</title>") << u"page"_s;
}

void PageOutlineTest::titleIsTheFirstHtmlTitle()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    QCOMPARE(parsePage(page, QUrl(u"http://example.cn/"_s)).outline.title(), title);
}

// Builds five elements by hand: div 0, span 1, script 2, svg 3 and style 4. Each openElement has
// its closeElement, and text goes to the innermost open element and to those around it.
void PageOutlineTest::textNestsAndLeavesCodeOut()
{
    PageOutline::Builder builder(1024);
    builder.openElement("DIV", Attributes{{"ID", "outer"}});
    builder.text("  a ");
    builder.openElement("Span", {});
    builder.text("b\n\n");
    builder.openElement("script", {});
    builder.text("code()");
    builder.closeElement();
    builder.text("c");
    builder.closeElement();
    // The third argument marks an element as foreign, that is, not HTML. It decides whether the
    // style inside is code to leave out or text to keep.
    builder.openElement("svg", {}, true);
    builder.openElement("style", {}, true); // SVG's own style element holds text like any other
    builder.text("d");
    builder.closeElement();
    builder.closeElement();
    builder.closeElement();
    const PageOutline outline = builder.finish();

    QCOMPARE(outline.elementCount(), 5);
    // Tag names are stored in lower case, however they were opened.
    QCOMPARE(outline.tagName(0), u"div"_s);
    QCOMPARE(outline.attribute(0, u"id"), u"outer"_s); // attribute names ignore case
    QCOMPARE(only(outline, u"#outer"_s), 0);
    // The pieces "  a ", "b\n\n", "c" and "d" become "a b cd": outer blanks go and each inner run
    // shrinks to one. No blank is added between c and d, since span and svg do not separate text
    // the way h2 and p do in the parsed page.
    QCOMPARE(outline.text(0), u"a b cd"_s);
    QCOMPARE(outline.text(1), u"b c"_s);
    // The script is still an element with an index and a parent; only its text is missing.
    QCOMPARE(outline.text(2), QString());
    QCOMPARE(outline.parent(1), 0);
    QCOMPARE(outline.parent(2), 1);
    QCOMPARE(outline.parent(4), 3);
}

// Shows which attributes survive into the outline. Event handlers and style are dropped, while
// href, aria-label, class and the data-* family can be read back.
void PageOutlineTest::keptAttributes()
{
    PageOutline::Builder builder(1024);
    builder.openElement("a", Attributes{{"href", "/x"},
                                        {"onclick", "steal()"},
                                        {"data-id", "7"},
                                        {"data-mdurl", "https://a.example/soft/1.htm"},
                                        {"data-url", "https://b.example/"},
                                        {"aria-label", "第 2 页"},
                                        {"style", "color: red"},
                                        {"class", "  sb_pagN\tsb_bp "}});
    const PageOutline outline = builder.finish();
    QCOMPARE(outline.attribute(0, u"href"), u"/x"_s);
    QCOMPARE(outline.attribute(0, u"aria-label"), u"第 2 页"_s);
    QCOMPARE(outline.attribute(0, u"onclick"), QString());
    QCOMPARE(outline.attribute(0, u"style"), QString());
    // Every data-* attribute, whatever it is called: where pages keep what their scripts use, and engines a
    // result's true address behind their redirect.
    QCOMPARE(outline.attribute(0, u"data-id"), u"7"_s);
    QCOMPARE(outline.attribute(0, u"data-mdurl"), u"https://a.example/soft/1.htm"_s);
    QCOMPARE(outline.attribute(0, u"DATA-URL"), u"https://b.example/"_s);
    // The bare prefix is looked up as a full name, so it does not find one of the data-*
    // attributes by accident.
    QCOMPARE(outline.attribute(0, u"data-"), QString());
    // Classes keep the order of the attribute and are not sorted; blanks around them are dropped
    // and a tab separates like a space.
    QCOMPARE(outline.classes(0), (QStringList{u"sb_pagN"_s, u"sb_bp"_s}));
    QCOMPARE(only(outline, u"a.sb_bp.sb_pagN"_s), 0);
}

// The matches inside one element are its descendants alone, in document order.
void PageOutlineTest::matchesWithin()
{
    PageOutline::Builder builder(1024);
    for (const char* target : {"https://a.example/", "", "https://c.example/"}) {
        builder.openElement("div", Attributes{{"class", "vrwrap"}}); // 0, 4, 8
        builder.openElement("h3", Attributes{{"class", "vr-title"}});
        builder.openElement("a", Attributes{{"href", "/link?url=x"}});
        builder.closeElement();
        builder.closeElement();
        // The middle item has an empty target and gets no inner div, which gives the test an item
        // without a match between two that have one.
        if (*target) {
            builder.openElement("div", Attributes{{"class", "r-sech"}, {"data-url", target}});
            builder.closeElement();
        }
        builder.closeElement();
    }
    // Opened after the last item has closed, this div has the wanted class but belongs to no item.
    // A search that ran on past the end of its item would pick it up.
    builder.openElement("div", Attributes{{"class", "r-sech"}, {"data-url", "https://outside.example/"}});
    const PageOutline outline = builder.finish();
    const auto selector = [](const QString& text) { return *PageOutline::Selector::parse(text); };
    const auto items = [&](int index) { return *outline.match(selector(u"div.vrwrap"_s), index); };
    // The document holds three div.r-sech elements, and just one of them lies inside the first
    // item.
    QCOMPARE(outline.matchesWithin(selector(u"div.r-sech"_s), items(0)).size(), 1u);
    QCOMPARE(outline.attribute(outline.matchesWithin(selector(u"div.r-sech"_s), items(0)).front(), u"data-url"),
             u"https://a.example/"_s);
    // The third item has a match further on, yet the search stops where the second item ends and
    // gives an empty result.
    QVERIFY(outline.matchesWithin(selector(u"div.r-sech"_s), items(1)).empty());
    QCOMPARE(outline.attribute(outline.matchesWithin(selector(u"div.r-sech"_s), items(2)).front(), u"data-url"),
             u"https://c.example/"_s);
    // The descendant combinator may reach outside the element for its first steps.
    QCOMPARE(outline.matchesWithin(selector(u"div.vrwrap h3 a"_s), items(1)).size(), 1u);
    QCOMPARE(outline.matchesWithin(selector(u"h3.vr-title a"_s), items(2)).size(), 1u);
}

// Each match of a list's items with what it holds, read in one pass: a match inside nested items belongs to
// the innermost, an item without one is there all the same, a match outside every item belongs to none.
void PageOutlineTest::matchesInScopes()
{
    PageOutline::Builder builder(1024);
    // Leaving out href opens the element without that attribute, rather than with an empty one.
    const auto open = [&builder](const char* tag, const char* className, const char* href = nullptr) {
        if (href)
            builder.openElement(tag, Attributes{{"class", className}, {"href", href}});
        else
            builder.openElement(tag, Attributes{{"class", className}});
    };
    open("a", "t", "/before"); // 0: outside every item
    open("div", "item");       // 1
    open("h3", "title");       // 2
    open("a", "t", "/first");  // 3
    builder.closeElement();
    builder.closeElement();
    open("div", "item");       // 4: nested in item 1
    open("a", "t", "/nested"); // 5
    builder.closeElement();
    builder.closeElement();
    open("a", "t", "/after-nested"); // 6: back in item 1
    builder.closeElement();
    builder.closeElement();
    open("div", "item"); // 7: holds no link
    builder.closeElement();
    open("div", "item");     // 8
    open("p", "x");          // 9
    open("a", "t", "/last"); // 10
    const PageOutline outline = builder.finish();

    const auto selector = [](const QString& text) { return *PageOutline::Selector::parse(text); };
    // Copies each scope and its matches into nested Qt lists, so that one QCOMPARE checks scopes,
    // matches and their order together.
    const auto read = [&](const QString& scope, const QString& within) {
        QList<QPair<int, QList<int>>> found;
        for (const auto& item : outline.matchesInScopes(selector(scope), selector(within)))
            found.append({item.scope, QList<int>(item.matches.begin(), item.matches.end())});
        return found;
    };
    using Found = QList<QPair<int, QList<int>>>;
    // Link 5 lies inside items 1 and 4 and is listed under 4 alone. Link 6 comes after item 4 has
    // closed and goes back to 1, link 0 is in no list, and item 7 is there with an empty one.
    QCOMPARE(read(u"div.item"_s, u"a"_s), (Found{{1, {3, 6}}, {4, {5}}, {7, {}}, {8, {10}}}));
    // The first steps may match outside the item, as the selector's whole chain does.
    QCOMPARE(read(u"div.item"_s, u"div.item a"_s), (Found{{1, {3, 6}}, {4, {5}}, {7, {}}, {8, {10}}}));
    QCOMPARE(read(u"div.item"_s, u"h3.title a"_s), (Found{{1, {3}}, {4, {}}, {7, {}}, {8, {}}}));
    // Only link 5 has two items above it. It is still filed under the innermost item, 4, although
    // the chain begins at item 1.
    QCOMPARE(read(u"div.item"_s, u"div.item div.item a"_s), (Found{{1, {}}, {4, {5}}, {7, {}}, {8, {}}}));
    // Without a scope element the result is empty, however many links the page has.
    QCOMPARE(read(u"section"_s, u"a"_s), Found{});
    QCOMPARE(outline.allMatches(selector(u"a.t"_s)), (std::vector<int>{0, 3, 5, 6, 10}));
}

void PageOutlineTest::elementCapKeepsTextOfWhatStays()
{
    // The second argument caps the number of elements, here at the ol and the first li.
    PageOutline::Builder builder(1024, 2);
    builder.openElement("ol", Attributes{{"id", "b_results"}});
    builder.openElement("li", Attributes{{"class", "b_algo"}});
    builder.text("kept");
    builder.closeElement();
    builder.openElement("li", Attributes{{"class", "b_algo"}}); // past the cap
    builder.openElement("script", {});                          // past the cap, still code
    builder.text("code");
    // Elements past the cap have to be tracked until they close. If this call closed the ol
    // instead, "dropped item" would no longer reach the list's text.
    builder.closeElement();
    builder.text("dropped item");
    builder.closeElement();
    builder.closeElement();
    builder.openElement("p", {});
    builder.text("after");
    const PageOutline outline = builder.finish();

    QCOMPARE(outline.elementCount(), 2);
    QCOMPARE(matchTexts(outline, u"li.b_algo"_s), QStringList{u"kept"_s});
    // The text of the dropped li goes to the ol, its nearest kept ancestor. "after" is missing
    // because its p opens once the ol has closed.
    QCOMPARE(outline.text(0), u"kept dropped item"_s);
}

// A page that reaches the element cap is whole; one past it says that elements were left out.
void PageOutlineTest::elementCapIsSaid()
{
    for (const int elements : {2, 3}) {
        PageOutline::Builder builder(1024, 2);
        for (int i = 0; i < elements; ++i) {
            builder.openElement("p", {});
            builder.closeElement();
        }
        QCOMPARE(builder.finish().overElementCap(), elements > 2);
    }
    // The parser supplies html, head and body itself, so two paragraphs make five elements,
    // exactly the cap, and a third paragraph makes six.
    QVERIFY(!parsePage("<!DOCTYPE html><p>a<p>b", QUrl(u"http://example.cn/"_s), {}, 5).outline.overElementCap());
    QVERIFY(parsePage("<!DOCTYPE html><p>a<p>b<p>c", QUrl(u"http://example.cn/"_s), {}, 5).outline.overElementCap());
}

void PageOutlineTest::textCapCutsBetweenCharacters()
{
    // 验 is three bytes: a cap of 7 bytes holds "ab" and one whole character, not half of the second.
    PageOutline::Builder builder(7);
    // Text and names with values are limited separately: five bytes of text and seven of tag name
    // and title are kept here, which one shared limit of seven could not hold.
    builder.openElement("p", Attributes{{"title", "验证码验证码"}});
    builder.text("ab验证码");
    // Two of the seven bytes are still free, but nothing of "more" is taken: text that follows a
    // cut would read as if it belonged right after it.
    builder.text("more");
    const PageOutline outline = builder.finish();
    QCOMPARE(outline.text(0), u"ab验"_s);
    // The tag name takes one byte of the seven kept for names and values; the rest holds two characters.
    QCOMPARE(outline.attribute(0, u"title"), u"验证"_s);
}

void PageOutlineTest::unclosedElementsEndAtTheEnd()
{
    PageOutline::Builder builder(1024);
    builder.openElement("p", {});
    builder.closeElement();
    builder.closeElement(); // one too many: nothing to close
    // The surplus close has left no trace: this div becomes element 1 with no parent, which
    // parent() reports as -1.
    builder.openElement("div", {});
    builder.text("x ");
    builder.openElement("title", {});
    builder.text("still open");
    // finish() ends the div and the title that are still open, so both have their full text, and
    // the title's text counts for the div around it.
    const PageOutline outline = builder.finish();
    QCOMPARE(outline.title(), u"still open"_s);
    QCOMPARE(outline.text(1), u"x still open"_s);
    QCOMPARE(outline.parent(1), -1);
}

// Supplies a main() without a GUI application, so the test needs no display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(PageOutlineTest)
#include "tst_pageoutline.moc"
