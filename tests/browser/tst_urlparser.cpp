// The http(s) address parser against the values Chromium's document.links gives for the same hrefs
// (taken from Chromium once and written down; the test never runs a browser).
#include "browser/HrefResolver.h"
#include "browser/HtmlLinks.h"
#include "browser/UrlParser.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

// Checks address parsing by serializing the result and comparing strings, so a mistake in a
// scheme, host, port, path, query or fragment shows up as a text difference. Qt Test pairs the
// slots by name: a function ending in _data fills a table, and its namesake runs once per row and
// fetches the columns by name. Two pairs test parseWebUrl itself, first with the default query
// encoding, then with a legacy one. The other two enter through extractLinks and HrefResolver,
// where the page's charset and the resolver's shortcuts come into play. Bases go through
// parsedBase first, because parseWebUrl takes a parsed base.
class UrlParserTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesAsChromium_data();
    void parsesAsChromium();
    void legacyQuery_data();
    void legacyQuery();
    void pageCharsetPicksQueryEncoding_data();
    void pageCharsetPicksQueryEncoding();
    void canonicalHrefsResolveAsParsed_data();
    void canonicalHrefsResolveAsParsed();
};

namespace {

// The base has a query, a fragment and a file name below two directories, so a relative row shows
// which of them survive: "?q" replaces the query, "#f" keeps "?base=1", and "x" replaces just
// "c.html".
const QString webPage = u"http://example.test/a/b/c.html?base=1#basefrag"_s;
// The port is not the https default, which makes inheritance visible: "/x" must come out with
// ":8443", while "//h" brings its own host and must not.
const QString securePage = u"https://example.test:8443/a/b/c.html"_s;

// Parses an address that has to stand on its own: nullptr means there is no base to complete it.
// Pass absolute, valid addresses here, since the result is dereferenced and the assertion is
// active only in builds that keep Q_ASSERT.
WebUrl parsedBase(const QString& address)
{
    const std::optional<WebUrl> base = parseWebUrl(address, nullptr);
    Q_ASSERT(base);
    return *base;
}

} // namespace

void UrlParserTest::parsesAsChromium_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // empty: no valid address, and the href stays as written

    // Schemes in any case, slashes and backslashes, relative references of every shape.
    QTest::newRow("http:/x") << webPage << u"http:/x"_s << u"http://example.test/x"_s;
    // With the base's own scheme and no slash after it, the rest is a relative reference, so "x"
    // replaces "c.html". One slash, as in the row above, makes it a path from the root of the same
    // host.
    QTest::newRow("http:x") << webPage << u"http:x"_s << u"http://example.test/a/b/x"_s;
    // C++ doubles the backslashes: the input holds two, which count as "//", so "x" is the host
    // and "y" the path.
    QTest::newRow("HTTP:\\\\x/y") << webPage << u"HTTP:\\\\x/y"_s << u"http://x/y"_s;
    QTest::newRow("hTtP:\\x") << webPage << u"hTtP:\\x"_s << u"http://example.test/x"_s;
    // The scheme differs from the base's, so nothing can be inherited. Whatever the number of
    // slashes, none, one or three, what follows is the host.
    QTest::newRow("https:/x") << webPage << u"https:/x"_s << u"https://x/"_s;
    QTest::newRow("Https:\\x") << webPage << u"Https:\\x"_s << u"https://x/"_s;
    QTest::newRow("https:x") << webPage << u"https:x"_s << u"https://x/"_s;
    QTest::newRow("HTTPS:\\\\\\x") << webPage << u"HTTPS:\\\\\\x"_s << u"https://x/"_s;
    // Slashes beyond the second are skipped before the host and do not make an empty one.
    QTest::newRow("///x") << webPage << u"///x"_s << u"http://x/"_s;
    QTest::newRow("http:////x") << webPage << u"http:////x"_s << u"http://x/"_s;
    // Spaces and control characters are trimmed at both ends, whereas tabs, line feeds and
    // carriage returns are dropped everywhere, even inside the scheme or host as two rows below.
    QTest::newRow("\t http://example.com/") << webPage << u"\t http://example.com/"_s << u"http://example.com/"_s;
    QTest::newRow(" \n https://example.com/ \t")
        << webPage << u" \n https://example.com/ \t"_s << u"https://example.com/"_s;
    QTest::newRow("ht\ttp://ex\nample.com/a\rb")
        << webPage << u"ht\ttp://ex\nample.com/a\rb"_s << u"http://example.com/ab"_s;
    QTest::newRow("//x/y") << webPage << u"//x/y"_s << u"http://x/y"_s;
    QTest::newRow("\\\\x\\y") << webPage << u"\\\\x\\y"_s << u"http://x/y"_s;
    QTest::newRow("/\\x") << webPage << u"/\\x"_s << u"http://x/"_s;
    QTest::newRow("\\/x") << webPage << u"\\/x"_s << u"http://x/"_s;
    // The next rows go down the parts of the base: a new query keeps the path, a new fragment
    // keeps path and query, and an empty reference keeps both but loses "#basefrag".
    QTest::newRow("?q") << webPage << u"?q"_s << u"http://example.test/a/b/c.html?q"_s;
    QTest::newRow("#f") << webPage << u"#f"_s << u"http://example.test/a/b/c.html?base=1#f"_s;
    QTest::newRow("(empty)") << webPage << u""_s << u"http://example.test/a/b/c.html?base=1"_s;
    QTest::newRow("http:") << webPage << u"http:"_s << u"http://example.test/a/b/c.html?base=1"_s;
    QTest::newRow("http:?q") << webPage << u"http:?q"_s << u"http://example.test/a/b/c.html?q"_s;
    QTest::newRow("http:#f") << webPage << u"http:#f"_s << u"http://example.test/a/b/c.html?base=1#f"_s;
    // The same two inputs as on the http page with the roles swapped: now "http:" is the foreign
    // scheme and takes "x" as host, while "https:" matches and keeps host and port.
    QTest::newRow("http:/x on an https page") << securePage << u"http:/x"_s << u"http://x/"_s;
    QTest::newRow("https:/x on an https page") << securePage << u"https:/x"_s << u"https://example.test:8443/x"_s;
    QTest::newRow("//h on an https page") << securePage << u"//h"_s << u"https://h/"_s;
    QTest::newRow("/x on an https page") << securePage << u"/x"_s << u"https://example.test:8443/x"_s;
    QTest::newRow("x on an https page") << securePage << u"x"_s << u"https://example.test:8443/a/b/x"_s;
    QTest::newRow("https: on an https page") << securePage << u"https:"_s << u"https://example.test:8443/a/b/c.html"_s;
    // A foreign scheme with nothing after it has no host to name and cannot borrow the base's, so
    // there is no address. The row above succeeds because its scheme matches.
    QTest::newRow("https:") << webPage << u"https:"_s << QString();
    // User info: a second "@" and the characters the user info set escapes.
    QTest::newRow("http://u@v@h/") << webPage << u"http://u@v@h/"_s << u"http://u%40v@h/"_s;
    // The first colon divides name from password, and later ones are data, hence "%3A". In the row
    // above it is the last "@" that ends the user info, and the earlier one becomes "%40".
    QTest::newRow("http://a:b:c@h/") << webPage << u"http://a:b:c@h/"_s << u"http://a:b%3Ac@h/"_s;
    // An empty password loses its colon, but an empty name before a password must keep it, or the
    // password would read as a name. With both empty the "@" goes too.
    QTest::newRow("http://user:@h/") << webPage << u"http://user:@h/"_s << u"http://user@h/"_s;
    QTest::newRow("http://:pass@h/") << webPage << u"http://:pass@h/"_s << u"http://:pass@h/"_s;
    QTest::newRow("http://:@h/") << webPage << u"http://:@h/"_s << u"http://h/"_s;
    QTest::newRow("http://@h/") << webPage << u"http://@h/"_s << u"http://h/"_s;
    QTest::newRow("http://us er:p\"w<>@h/")
        << webPage << u"http://us er:p\"w<>@h/"_s << u"http://us%20er:p%22w%3C%3E@h/"_s;
    QTest::newRow("http://a'b@h/") << webPage << u"http://a'b@h/"_s << u"http://a%27b@h/"_s;
    QTest::newRow("http://a;b=c[x]^|`{}@h/")
        << webPage << u"http://a;b=c[x]^|`{}@h/"_s << u"http://a%3Bb%3Dc%5Bx%5D%5E%7C%60%7B%7D@h/"_s;
    // Beyond ASCII the escapes are those of the UTF-8 bytes: "ü" is C3 BC.
    QTest::newRow("http://ü:ñ@h/") << webPage << u"http://ü:ñ@h/"_s << u"http://%C3%BC:%C3%B1@h/"_s;
    // Percent signs already there are left alone, valid escape or not. Escaping them again would
    // turn "%40" into "%2540".
    QTest::newRow("http://u%40x:%zz@h/") << webPage << u"http://u%40x:%zz@h/"_s << u"http://u%40x:%zz@h/"_s;
    // User info does not stand in for a host, and neither does a port: these three rows have an
    // empty host and fail.
    QTest::newRow("http://@/") << webPage << u"http://@/"_s << QString();
    QTest::newRow("http://u@/") << webPage << u"http://u@/"_s << QString();
    QTest::newRow("http://u@:80/") << webPage << u"http://u@:80/"_s << QString();
    // Here "u@h" is not user info: a single slash after the base's scheme starts a path. In the
    // row below the host has already ended at the first slash, so the "@" is again plain path
    // text.
    QTest::newRow("http:/u@h/") << webPage << u"http:/u@h/"_s << u"http://example.test/u@h/"_s;
    QTest::newRow("http://a/b@c/") << webPage << u"http://a/b@c/"_s << u"http://a/b@c/"_s;
    // Hosts: percent-decoded, to ASCII (UTS #46 on anything beyond ASCII), a space and an asterisk kept escaped.
    QTest::newRow("http://b%2Ec.com/") << webPage << u"http://b%2Ec.com/"_s << u"http://b.c.com/"_s;
    // Decoding comes before lower-casing and validation: "%65" is "e", and only then is the name
    // judged.
    QTest::newRow("http://%65xample.COM/") << webPage << u"http://%65xample.COM/"_s << u"http://example.com/"_s;
    QTest::newRow("http://EXAMPLE.com.:80/") << webPage << u"http://EXAMPLE.com.:80/"_s << u"http://example.com./"_s;
    QTest::newRow("https://h.:443/ on an https page") << securePage << u"https://h.:443/"_s << u"https://h./"_s;
    QTest::newRow("http://bücher.de/") << webPage << u"http://bücher.de/"_s << u"http://xn--bcher-kva.de/"_s;
    QTest::newRow("http://BÜCHER.de/") << webPage << u"http://BÜCHER.de/"_s << u"http://xn--bcher-kva.de/"_s;
    QTest::newRow("http://XN--BCHER-KVA.de/")
        << webPage << u"http://XN--BCHER-KVA.de/"_s << u"http://xn--bcher-kva.de/"_s;
    // "ß" is kept as a letter of its own and encoded, not turned into "ss". An IDNA library set to
    // transitional processing would give "fass.de" and fail here.
    QTest::newRow("http://faß.de/") << webPage << u"http://faß.de/"_s << u"http://xn--fa-hia.de/"_s;
    // The mapping splits the ligature into "f" and "i". The label is then pure ASCII and gets no
    // "xn--" prefix.
    QTest::newRow("http://ﬁ.example/") << webPage << u"http://ﬁ.example/"_s << u"http://fi.example/"_s;
    QTest::newRow("http://例子.测试/") << webPage << u"http://例子.测试/"_s << u"http://xn--fsqu00a.xn--0zwm56d/"_s;
    QTest::newRow("http://a%c3%bcb.com/") << webPage << u"http://a%c3%bcb.com/"_s << u"http://xn--ab-xka.com/"_s;
    // U+200D is allowed just in certain contexts, and between two Latin letters is not one.
    // "joiner after a virama" below is the case that passes.
    QTest::newRow("http://a\u200db.example/") << webPage << u"http://a\u200db.example/"_s << QString();
    // A name that is ASCII throughout is not checked as punycode, so this malformed label passes.
    // Beside a non-ASCII label the same "xn--a" makes the whole host invalid, see "invalid
    // punycode beside non-ASCII".
    QTest::newRow("http://xn--a.example/") << webPage << u"http://xn--a.example/"_s << u"http://xn--a.example/"_s;
    QTest::newRow("http://ab--c.example/") << webPage << u"http://ab--c.example/"_s << u"http://ab--c.example/"_s;
    QTest::newRow("http://-lead.example/") << webPage << u"http://-lead.example/"_s << u"http://-lead.example/"_s;
    // Space and asterisk become escapes in the host, whether written raw or escaped, while "<" and
    // "^" below make it invalid.
    QTest::newRow("http://a b.com/") << webPage << u"http://a b.com/"_s << u"http://a%20b.com/"_s;
    QTest::newRow("http://a%20b.com/") << webPage << u"http://a%20b.com/"_s << u"http://a%20b.com/"_s;
    QTest::newRow("http://a*b.com/") << webPage << u"http://a*b.com/"_s << u"http://a%2Ab.com/"_s;
    QTest::newRow("http://a<b.com/") << webPage << u"http://a<b.com/"_s << QString();
    QTest::newRow("http://a^b.com/") << webPage << u"http://a^b.com/"_s << QString();
    // In a host a percent sign that starts no escape is an error, unlike in user info, path and
    // query. The next two rows fail after decoding: a NUL is forbidden, and the lone byte FF is
    // not UTF-8.
    QTest::newRow("http://a%zzb.com/") << webPage << u"http://a%zzb.com/"_s << QString();
    QTest::newRow("http://a%00b.com/") << webPage << u"http://a%00b.com/"_s << QString();
    QTest::newRow("http://a%ffb.com/") << webPage << u"http://a%ffb.com/"_s << QString();
    QTest::newRow("http://a..b.com/") << webPage << u"http://a..b.com/"_s << u"http://a..b.com/"_s;
    QTest::newRow("http://a!b$c.com/") << webPage << u"http://a!b$c.com/"_s << u"http://a!b$c.com/"_s;
    QTest::newRow("http://Bücher.XN--P1AI/")
        << webPage << u"http://Bücher.XN--P1AI/"_s << u"http://xn--bcher-kva.xn--p1ai/"_s;
    // U+3002 is mapped to an ordinary dot and so separates labels. Splitting the host before the
    // mapping would miss it.
    QTest::newRow("ideographic full stop")
        << webPage << u"http://例子。测试/p"_s << u"http://xn--fsqu00a.xn--0zwm56d/p"_s;
    QTest::newRow("fullwidth letters") << webPage << u"http://ｅｘａｍｐｌｅ.com/p"_s << u"http://example.com/p"_s;
    // The mapping turns the fullwidth characters into "%2e", which has to be decoded once more
    // into a dot, hence two dots before "com". In the next rows "%41" becomes "a" and "%31"
    // becomes "1".
    QTest::newRow("escape the mapping brings out") << webPage << u"http://％２ｅ.com/p"_s << u"http://..com/p"_s;
    QTest::newRow("escape the mapping brings out, letter")
        << webPage << u"http://％４１.com/p"_s << u"http://a.com/p"_s;
    // "1.1" appears only after the mapping and the second decoding, so the IPv4 check has to run
    // after both.
    QTest::newRow("escape the mapping brings out, IPv4") << webPage << u"http://％３１.1/p"_s << u"http://1.0.0.1/p"_s;
    QTest::newRow("escaped UTF-8") << webPage << u"http://%E4%BE%8B.com/p"_s << u"http://xn--fsq.com/p"_s;
    QTest::newRow("fullwidth IPv4") << webPage << u"http://０x7f.1/p"_s << u"http://127.0.0.1/p"_s;
    // The space is already "%20" when punycode is made. The escape's three characters therefore
    // sit inside the label as ASCII, and the suffix "65a" counts them; escaping afterwards would
    // give a different suffix.
    QTest::newRow("space beside non-ASCII, escaped before the mapping")
        << webPage << u"http://bü cher.de/p"_s << u"http://xn--b%20cher-65a.de/p"_s;
    QTest::newRow("asterisk beside non-ASCII")
        << webPage << u"http://bü*cher.de/p"_s << u"http://xn--b%2Acher-65a.de/p"_s;
    QTest::newRow("escaped asterisk beside non-ASCII")
        << webPage << u"http://ü%2A.de/p"_s << u"http://xn--%2A-goa.de/p"_s;
    // U+3000 becomes a plain space in the mapping and must then end as "%20", like a space typed
    // directly.
    QTest::newRow("ideographic space") << webPage << u"http://ü\u3000a.de/p"_s << u"http://xn--%20a-wka.de/p"_s;
    // The mapping deletes the soft hyphen, so the result equals that of "bücher.de".
    QTest::newRow("soft hyphen") << webPage << u"http://bü\u00adcher.de/p"_s << u"http://xn--bcher-kva.de/p"_s;
    QTest::newRow("ligature") << webPage << u"http://ﬀ.de/p"_s << u"http://ff.de/p"_s;
    // The final sigma keeps its own encoding, while the capital in the next row is lowered to the
    // ordinary sigma: "3xa" against "4xa".
    QTest::newRow("final sigma kept") << webPage << u"http://ς.gr/p"_s << u"http://xn--3xa.gr/p"_s;
    QTest::newRow("capital sigma") << webPage << u"http://Σ.gr/p"_s << u"http://xn--4xa.gr/p"_s;
    // A leading hyphen is accepted. The row of four hyphens is the prefix's two, the label's own
    // one and punycode's delimiter.
    QTest::newRow("hyphens unchecked") << webPage << u"http://-ü.de/p"_s << u"http://xn----eha.de/p"_s;
    QTest::newRow("right-to-left label") << webPage << u"http://אב.com/p"_s << u"http://xn--4dbc.com/p"_s;
    // A digit may end a right-to-left label but not start a label when the name has right-to-left
    // text: in "bidi rule broken" it is the label "1" that fails.
    QTest::newRow("right-to-left label ending in a digit")
        << webPage << u"http://a.אב1/p"_s << u"http://a.xn--1-zhcd/p"_s;
    QTest::newRow("bidi rule broken") << webPage << u"http://1.ب/p"_s << QString();
    QTest::newRow("joiner outside its context") << webPage << u"http://a\u200cb.de/p"_s << QString();
    QTest::newRow("joiner after a virama") << webPage << u"http://क्\u200dष.in/p"_s << u"http://xn--11b2ezcw70k.in/p"_s;
    QTest::newRow("leading combining mark") << webPage << u"http://\u0301a.de/p"_s << QString();
    QTest::newRow("invalid punycode beside non-ASCII") << webPage << u"http://ü.xn--a.de/p"_s << QString();
    // The last label is a number, so the host has to be an IPv4 address, which "ü" cannot be part
    // of.
    QTest::newRow("non-ASCII before a number") << webPage << u"http://ü.1/p"_s << QString();
    QTest::newRow("empty labels beside non-ASCII") << webPage << u"http://ü..de/p"_s << u"http://xn--tda..de/p"_s;
    // Labels over 63 and names over 253 characters pass, so the DNS length limits must stay off in
    // the conversion.
    QTest::newRow("long name") << webPage << u"http://"_s + QString(300, u'a') + u"ü.de/p"_s
                               << u"http://xn--"_s + QString(300, u'a') + u"-8y4a.de/p"_s;
    // 100 characters become 200, since each sign maps to "kg". An output buffer sized by the input
    // would be too small.
    QTest::newRow("name that the mapping doubles") << webPage << u"http://"_s + QString(100, u'㎏') + u".com/p"_s
                                                   << u"http://"_s + u"kg"_s.repeated(100) + u".com/p"_s;
    // IPv4 in its number forms; a host ending in a number must be one.
    QTest::newRow("http://0x7f.1/") << webPage << u"http://0x7f.1/"_s << u"http://127.0.0.1/"_s;
    // The last part fills all bytes still open: in "127.1" the 1 covers three bytes, in "127.0.1"
    // two, and a single number all four. 2130706433 is 0x7F000001, hence 127.0.0.1.
    QTest::newRow("http://127.1/") << webPage << u"http://127.1/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("http://127.0.1/") << webPage << u"http://127.0.1/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("http://2130706433/") << webPage << u"http://2130706433/"_s << u"http://127.0.0.1/"_s;
    // A leading zero means octal: 0177 is 1*64 + 7*8 + 7 = 127.
    QTest::newRow("http://0177.0.0.1/") << webPage << u"http://0177.0.0.1/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("http://0x7F000001/") << webPage << u"http://0x7F000001/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("http://017700000001/") << webPage << u"http://017700000001/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("http://1.2.3.4./") << webPage << u"http://1.2.3.4./"_s << u"http://1.2.3.4/"_s;
    // A part other than the last is one byte, at most 255. Failing that, the host is not retried
    // as a name, because its last part is a number; five parts fail for the same reason.
    QTest::newRow("http://256.0.0.1/") << webPage << u"http://256.0.0.1/"_s << QString();
    QTest::newRow("http://1.2.3.4.5/") << webPage << u"http://1.2.3.4.5/"_s << QString();
    // "0x" with no digits after it counts as zero.
    QTest::newRow("http://0x/") << webPage << u"http://0x/"_s << u"http://0.0.0.0/"_s;
    QTest::newRow("http://0x.0x.0/") << webPage << u"http://0x.0x.0/"_s << u"http://0.0.0.0/"_s;
    // 9 is no octal digit, and as the last part is a number the host cannot fall back to a name.
    QTest::newRow("http://09.1.1.1/") << webPage << u"http://09.1.1.1/"_s << QString();
    // The largest 32-bit value passes, and one more fails instead of wrapping round to 0.0.0.0.
    QTest::newRow("http://4294967295/") << webPage << u"http://4294967295/"_s << u"http://255.255.255.255/"_s;
    QTest::newRow("http://4294967296/") << webPage << u"http://4294967296/"_s << QString();
    // The last part has three bytes here, so 256 is 0.1.0 and 65536 is 1.0.0. The limit of 255
    // holds for the parts before it.
    QTest::newRow("http://1.256/") << webPage << u"http://1.256/"_s << u"http://1.0.1.0/"_s;
    QTest::newRow("http://1.65536/") << webPage << u"http://1.65536/"_s << u"http://1.1.0.0/"_s;
    // It is the last label that decides: "0x1" is a number and demands an IPv4 address, which "a"
    // spoils. With "a" last, as in the next row, the host is an ordinary name.
    QTest::newRow("http://a.0x1/") << webPage << u"http://a.0x1/"_s << QString();
    QTest::newRow("http://1.a/") << webPage << u"http://1.a/"_s << u"http://1.a/"_s;
    // Too large even for 64 bits, so the range has to be checked while the digits are read or the
    // value could wrap into range.
    QTest::newRow("http://99999999999999999999/") << webPage << u"http://99999999999999999999/"_s << QString();
    QTest::newRow("http://%31%32%37.1/") << webPage << u"http://%31%32%37.1/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("http://1.2.3.4.5.a/") << webPage << u"http://1.2.3.4.5.a/"_s << u"http://1.2.3.4.5.a/"_s;
    // IPv6, serialized in lower case with the first longest run of zeros compressed.
    QTest::newRow("http://[::1]/") << webPage << u"http://[::1]/"_s << u"http://[::1]/"_s;
    QTest::newRow("http://[::]/") << webPage << u"http://[::]/"_s << u"http://[::]/"_s;
    QTest::newRow("http://[0:0:0:0:0:0:0:1]/") << webPage << u"http://[0:0:0:0:0:0:0:1]/"_s << u"http://[::1]/"_s;
    QTest::newRow("http://[2001:DB8::1]/") << webPage << u"http://[2001:DB8::1]/"_s << u"http://[2001:db8::1]/"_s;
    // Two runs of two zeros tie, and the first is compressed.
    QTest::newRow("http://[2001:db8:0:0:1:0:0:1]/")
        << webPage << u"http://[2001:db8:0:0:1:0:0:1]/"_s << u"http://[2001:db8::1:0:0:1]/"_s;
    // Six groups are written, so "::" stands for two zeros: 1,0,0,2,0,0,3,0. The runs tie again
    // and the shortening moves to the first, away from where the input had it. In the next row
    // "::" covers three zeros and beats the run of two.
    QTest::newRow("http://[1:0:0:2::3:0]/") << webPage << u"http://[1:0:0:2::3:0]/"_s << u"http://[1::2:0:0:3:0]/"_s;
    QTest::newRow("http://[1::2:0:0:3]/") << webPage << u"http://[1::2:0:0:3]/"_s << u"http://[1::2:0:0:3]/"_s;
    // Two decimal parts make one group: 1.2 is 0x0102 and 3.4 is 0x0304, written without leading
    // zeros as "102:304".
    QTest::newRow("http://[::ffff:1.2.3.4]/")
        << webPage << u"http://[::ffff:1.2.3.4]/"_s << u"http://[::ffff:102:304]/"_s;
    QTest::newRow("http://[::127.0.0.1]/") << webPage << u"http://[::127.0.0.1]/"_s << u"http://[::7f00:1]/"_s;
    // A zone after the address is refused, escaped percent sign or not.
    QTest::newRow("http://[fe80::1%25eth0]/") << webPage << u"http://[fe80::1%25eth0]/"_s << QString();
    // Without "::" there must be exactly eight groups: two are too few, and the nine further down
    // too many.
    QTest::newRow("http://[1:2]/") << webPage << u"http://[1:2]/"_s << QString();
    QTest::newRow("http://[::1/") << webPage << u"http://[::1/"_s << QString();
    QTest::newRow("http://[1:2:3:4:5:6:7:8:9]/") << webPage << u"http://[1:2:3:4:5:6:7:8:9]/"_s << QString();
    QTest::newRow("http://[0::0:0]/") << webPage << u"http://[0::0:0]/"_s << u"http://[::]/"_s;
    QTest::newRow("http://[::1.2.3]/") << webPage << u"http://[::1.2.3]/"_s << QString();
    QTest::newRow("http://[1:2:3:4:5:6:1.2.3.4]/")
        << webPage << u"http://[1:2:3:4:5:6:1.2.3.4]/"_s << u"http://[1:2:3:4:5:6:102:304]/"_s;
    QTest::newRow("http://[::1]:80/") << webPage << u"http://[::1]:80/"_s << u"http://[::1]/"_s;
    QTest::newRow("http://[::1]:8080/") << webPage << u"http://[::1]:8080/"_s << u"http://[::1]:8080/"_s;
    // The "::" stands for a single zero group, which is written as "0"; compression starts at two.
    QTest::newRow("http://[1:2:3:4:5:6:7::]/")
        << webPage << u"http://[1:2:3:4:5:6:7::]/"_s << u"http://[1:2:3:4:5:6:7:0]/"_s;
    QTest::newRow("http://[::01.2.3.4]/") << webPage << u"http://[::01.2.3.4]/"_s << u"http://[::102:304]/"_s;
    // Chromium reads an embedded IPv4 address with the IPv4 number forms, in exactly four parts.
    QTest::newRow("[::001.2.3.4]") << webPage << u"http://[::001.2.3.4]/"_s << u"http://[::102:304]/"_s;
    // Octal again: 010 is 8, so the group is 0x0802. Likewise 0377 below is 255 and gives "ff01".
    QTest::newRow("[::010.2.3.4]") << webPage << u"http://[::010.2.3.4]/"_s << u"http://[::802:304]/"_s;
    QTest::newRow("[::0x1.2.3.4]") << webPage << u"http://[::0x1.2.3.4]/"_s << u"http://[::102:304]/"_s;
    QTest::newRow("[::1.2.0x3.4]") << webPage << u"http://[::1.2.0x3.4]/"_s << u"http://[::102:304]/"_s;
    QTest::newRow("[::0377.1.1.1]") << webPage << u"http://[::0377.1.1.1]/"_s << u"http://[::ff01:101]/"_s;
    QTest::newRow("[::256.1.1.1]") << webPage << u"http://[::256.1.1.1]/"_s << QString();
    QTest::newRow("[::09.1.1.1]") << webPage << u"http://[::09.1.1.1]/"_s << QString();
    // The trailing dot that an IPv4 host may have is refused inside the brackets. Fewer than four
    // parts fail too, although "1.2" alone would be a valid host.
    QTest::newRow("[::1.2.3.4.]") << webPage << u"http://[::1.2.3.4.]/"_s << QString();
    QTest::newRow("[::1.2.3.4.5]") << webPage << u"http://[::1.2.3.4.5]/"_s << QString();
    QTest::newRow("[::1.2]") << webPage << u"http://[::1.2]/"_s << QString();
    QTest::newRow("[::1.2.3.4x]") << webPage << u"http://[::1.2.3.4x]/"_s << QString();
    // Ports: empty, default, out of range.
    QTest::newRow("http://h:/") << webPage << u"http://h:/"_s << u"http://h/"_s;
    QTest::newRow("http://h:80/") << webPage << u"http://h:80/"_s << u"http://h/"_s;
    QTest::newRow("https://h:443/") << webPage << u"https://h:443/"_s << u"https://h/"_s;
    // 443 is not the default of http and stays. A port is dropped when it matches the address's
    // own scheme, not the base's.
    QTest::newRow("http://h:443/") << webPage << u"http://h:443/"_s << u"http://h:443/"_s;
    QTest::newRow("http://h:8080/") << webPage << u"http://h:8080/"_s << u"http://h:8080/"_s;
    // Ports are compared as numbers, so leading zeros do not hide the default 80. The row with
    // eleven zeros shows that the digit count sets no limit; the value does, at 65535.
    QTest::newRow("http://h:00080/") << webPage << u"http://h:00080/"_s << u"http://h/"_s;
    QTest::newRow("http://h:65535/") << webPage << u"http://h:65535/"_s << u"http://h:65535/"_s;
    QTest::newRow("http://h:65536/") << webPage << u"http://h:65536/"_s << QString();
    QTest::newRow("http://h:8x/") << webPage << u"http://h:8x/"_s << QString();
    // Zero is a real port and must not be confused with an absent one.
    QTest::newRow("http://h:0/") << webPage << u"http://h:0/"_s << u"http://h:0/"_s;
    QTest::newRow("http://h: 80/") << webPage << u"http://h: 80/"_s << QString();
    QTest::newRow("http://h:-1/") << webPage << u"http://h:-1/"_s << QString();
    QTest::newRow("http://h:99999999999/") << webPage << u"http://h:99999999999/"_s << QString();
    QTest::newRow("http://h:0000000000080/") << webPage << u"http://h:0000000000080/"_s << u"http://h/"_s;
    // Paths: dot segments and their escapes, characters the path set escapes.
    QTest::newRow("http://h/a/./b/../c") << webPage << u"http://h/a/./b/../c"_s << u"http://h/a/c"_s;
    // "%2e" counts as a dot in either case, so these segments vanish like "." and "..".
    QTest::newRow("http://h/%2e/x") << webPage << u"http://h/%2e/x"_s << u"http://h/x"_s;
    QTest::newRow("http://h/.%2E/x") << webPage << u"http://h/.%2E/x"_s << u"http://h/x"_s;
    QTest::newRow("http://h/a/%2e%2E") << webPage << u"http://h/a/%2e%2E"_s << u"http://h/"_s;
    // ".." at the root has nothing left to remove and is ignored.
    QTest::newRow("http://h/../../x") << webPage << u"http://h/../../x"_s << u"http://h/x"_s;
    // A dot segment at the end leaves an empty last segment, so the path keeps its final slash:
    // "/a/b/.." becomes "/a/", not "/a".
    QTest::newRow("http://h/a/b/..") << webPage << u"http://h/a/b/.."_s << u"http://h/a/"_s;
    QTest::newRow("http://h/a/.") << webPage << u"http://h/a/."_s << u"http://h/a/"_s;
    QTest::newRow("http://h/a/...") << webPage << u"http://h/a/..."_s << u"http://h/a/..."_s;
    // "%2f" does not separate segments. The segment is longer than two dots and stays as written.
    QTest::newRow("http://h/%2e%2e%2f") << webPage << u"http://h/%2e%2e%2f"_s << u"http://h/%2e%2e%2f"_s;
    QTest::newRow("http://h/a b") << webPage << u"http://h/a b"_s << u"http://h/a%20b"_s;
    // The path escapes the backquote, braces, bar and caret but leaves the apostrophe. The query
    // does the reverse, see "Query and fragment".
    QTest::newRow("http://h/a\"<>`{}|^'b")
        << webPage << u"http://h/a\"<>`{}|^'b"_s << u"http://h/a%22%3C%3E%60%7B%7D%7C%5E'b"_s;
    QTest::newRow("http://h/中文") << webPage << u"http://h/中文"_s << u"http://h/%E4%B8%AD%E6%96%87"_s;
    QTest::newRow("http://h/😀") << webPage << u"http://h/😀"_s << u"http://h/%F0%9F%98%80"_s;
    QTest::newRow("http://h/a%zz") << webPage << u"http://h/a%zz"_s << u"http://h/a%zz"_s;
    QTest::newRow("http://h/a\\b") << webPage << u"http://h/a\\b"_s << u"http://h/a/b"_s;
    QTest::newRow("http://h/a;b=c/:/@/$&+,!*()~")
        << webPage << u"http://h/a;b=c/:/@/$&+,!*()~"_s << u"http://h/a;b=c/:/@/$&+,!*()~"_s;
    // A backslash turns into a slash in the path, as two rows above, but stays itself after the
    // question mark.
    QTest::newRow("http://h/a?b\\c") << webPage << u"http://h/a?b\\c"_s << u"http://h/a?b\\c"_s;
    QTest::newRow("../../../../x") << webPage << u"../../../../x"_s << u"http://example.test/x"_s;
    QTest::newRow("%2e%2E/x") << webPage << u"%2e%2E/x"_s << u"http://example.test/a/x"_s;
    QTest::newRow("..") << webPage << u".."_s << u"http://example.test/a/"_s;
    QTest::newRow("./") << webPage << u"./"_s << u"http://example.test/a/b/"_s;
    QTest::newRow("\\..\\x") << webPage << u"\\..\\x"_s << u"http://example.test/x"_s;
    QTest::newRow("a/..%2f") << webPage << u"a/..%2f"_s << u"http://example.test/a/b/a/..%2f"_s;
    // "\177" is DEL. Octal escapes stop after three digits; a hexadecimal one would swallow the
    // "b" that follows.
    QTest::newRow("http://h/a\177b") << webPage << u"http://h/a\177b"_s << u"http://h/a%7Fb"_s;
    QTest::newRow("http://h/a\001b") << webPage << u"http://h/a\001b"_s << u"http://h/a%01b"_s;
    // The byte order mark is not among the characters trimmed at the ends, so it becomes part of
    // the file name.
    QTest::newRow("\ufeffx") << webPage << u"\ufeffx"_s << u"http://example.test/a/b/%EF%BB%BFx"_s;
    // Query and fragment.
    QTest::newRow("http://h/?q=a b\"<>'`{}|^")
        << webPage << u"http://h/?q=a b\"<>'`{}|^"_s << u"http://h/?q=a%20b%22%3C%3E%27`{}|^"_s;
    QTest::newRow("http://h/?q=中文") << webPage << u"http://h/?q=中文"_s << u"http://h/?q=%E4%B8%AD%E6%96%87"_s;
    QTest::newRow("http://h/?q=\\x") << webPage << u"http://h/?q=\\x"_s << u"http://h/?q=\\x"_s;
    QTest::newRow("http://h/?q=%zz") << webPage << u"http://h/?q=%zz"_s << u"http://h/?q=%zz"_s;
    // An empty fragment keeps its "#", so it has to be stored apart from no fragment at all.
    QTest::newRow("http://h/?q=#") << webPage << u"http://h/?q=#"_s << u"http://h/?q=#"_s;
    // The fragment escapes the backquote but not the apostrophe, the opposite of the query, so the
    // two need separate sets.
    QTest::newRow("http://h/#a b\"<>`{}|^'")
        << webPage << u"http://h/#a b\"<>`{}|^'"_s << u"http://h/#a%20b%22%3C%3E%60{}|^'"_s;
    QTest::newRow("http://h/#中文") << webPage << u"http://h/#中文"_s << u"http://h/#%E4%B8%AD%E6%96%87"_s;
    QTest::newRow("http://h/##") << webPage << u"http://h/##"_s << u"http://h/##"_s;
    QTest::newRow("http://h/#?x") << webPage << u"http://h/#?x"_s << u"http://h/#?x"_s;
    QTest::newRow("http://h/#\\x") << webPage << u"http://h/#\\x"_s << u"http://h/#\\x"_s;
    // The host ends at "?" or "#" as well as at a slash, and the missing path is written as "/".
    QTest::newRow("http://h?x") << webPage << u"http://h?x"_s << u"http://h/?x"_s;
    QTest::newRow("http://h#x") << webPage << u"http://h#x"_s << u"http://h/#x"_s;
    QTest::newRow("?q='\177") << webPage << u"?q='\177"_s << u"http://example.test/a/b/c.html?q=%27%7F"_s;
    QTest::newRow("#a\177b") << webPage << u"#a\177b"_s << u"http://example.test/a/b/c.html?base=1#a%7Fb"_s;
    // A surrogate without its partner has no UTF-8 form and becomes U+FFFD, escaped as EF BF BD,
    // in path, query and fragment alike.
    QTest::newRow("lone surrogates") << webPage
                                     << u"http://h/a"_s + QChar(0xD800) + u"b?"_s + QChar(0xDC00) + u"#"_s +
                                            QChar(0xD800)
                                     << u"http://h/a%EF%BF%BDb?%EF%BF%BD#%EF%BF%BD"_s;
}

void UrlParserTest::parsesAsChromium()
{
    QFETCH(QString, base);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const WebUrl baseUrl = parsedBase(base);
    const std::optional<WebUrl> url = parseWebUrl(input, &baseUrl);
    // A failed parse is turned into an empty string, which matches the rows that expect no
    // address. Valid and invalid rows can thus share one comparison.
    QCOMPARE(url ? url->serialize() : QString(), expected);
}

void UrlParserTest::legacyQuery_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Bytes below 0x80 a double-byte character ends in are escaped only when the special-query set says so.
    QTest::newRow("gbk, trail byte @") << "GBK"_ba << u"?q=丂"_s << u"http://example.test/a/b/c.html?q=%81@"_s;
    QTest::newRow("gbk") << "GBK"_ba << u"?q=中文"_s << u"http://example.test/a/b/c.html?q=%D6%D0%CE%C4"_s;
    // GBK has the euro sign as the single byte 80, GB18030 as the pair A2 E3, so the two must not
    // be treated as one encoding.
    QTest::newRow("gbk, euro sign") << "GBK"_ba << u"?€"_s << u"http://example.test/a/b/c.html?%80"_s;
    // A character the encoding lacks is sent as a decimal character reference: U+1F600 is 128512.
    // Its "&", "#" and ";" are escaped, since a bare "#" would start the fragment.
    QTest::newRow("gbk, beyond it") << "GBK"_ba << u"?😀"_s << u"http://example.test/a/b/c.html?%26%23128512%3B"_s;
    QTest::newRow("gb18030, euro sign") << "GB18030"_ba << u"?€"_s << u"http://example.test/a/b/c.html?%A2%E3"_s;
    // The four bytes are 94 39 FC 36. 39 and 36 are the digits "9" and "6" and stay bare, which
    // gives "%949%FC6".
    QTest::newRow("gb18030, four bytes") << "GB18030"_ba << u"?😀"_s << u"http://example.test/a/b/c.html?%949%FC6"_s;
    QTest::newRow("windows-1252") << "windows-1252"_ba << u"?q=ü€"_s << u"http://example.test/a/b/c.html?q=%FC%80"_s;
    // The apostrophe typed in the query is escaped as usual, between the references for U+4E2D
    // (20013) and U+6587 (25991).
    QTest::newRow("windows-1252, beyond it")
        << "windows-1252"_ba << u"?q=中'文"_s << u"http://example.test/a/b/c.html?q=%26%2320013%3B%27%26%2325991%3B"_s;
    QTest::newRow("path and fragment stay UTF-8")
        << "GBK"_ba << u"/中?中#中"_s << u"http://example.test/%E4%B8%AD?%D6%D0#%E4%B8%AD"_s;
}

void UrlParserTest::legacyQuery()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const WebUrl base = parsedBase(u"http://example.test/a/b/c.html"_s);
    QueryEncoding query(encoding);
    // Checked before parsing, so an encoding that could not be set up is reported as such and not
    // as a wrong query.
    QVERIFY(query.isValid());
    const std::optional<WebUrl> url = parseWebUrl(input, &base, &query);
    // Every row here expects an address, so a failed parse ends the test before the dereference
    // below.
    QVERIFY(url);
    QCOMPARE(url->serialize(), expected);
}

void UrlParserTest::pageCharsetPicksQueryEncoding_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("expected");

    // The gbk labels write the euro sign as one byte, gb18030 as two.
    QTest::newRow("gbk") << "gbk"_ba << u"http://example.test/?%80"_s;
    // "gb2312" is a label for GBK on the web, hence the one-byte euro sign.
    QTest::newRow("gb2312") << "gb2312"_ba << u"http://example.test/?%80"_s;
    QTest::newRow("gb18030") << "gb18030"_ba << u"http://example.test/?%A2%E3"_s;
    QTest::newRow("utf-8") << "utf-8"_ba << u"http://example.test/?%E2%82%AC"_s;
}

void UrlParserTest::pageCharsetPicksQueryEncoding()
{
    QFETCH(QByteArray, charset);
    QFETCH(QString, expected);
    // The euro sign is written as an entity, which keeps the page's bytes pure ASCII. The charset
    // in the content type then affects nothing in this link but how its query is encoded.
    const LinkList links =
        extractLinks("<a href=\"?&euro;\">x</a>", QUrl(u"http://example.test/"_s), "text/html; charset=" + charset);
    // Must come before links[0]: QCOMPARE returns from the test on a mismatch, so an empty list is
    // never indexed.
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0].href, expected);
}

void UrlParserTest::canonicalHrefsResolveAsParsed_data()
{
    QTest::addColumn<QString>("href");

    // Shapes the resolver passes through without parsing: what it returns must be what the parse gives.
    QTest::newRow("absolute") << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s;
    QTest::newRow("empty labels") << u"http://a..b.example/x"_s;
    QTest::newRow("punycode as written") << u"http://xn--a.example/x"_s;
    QTest::newRow("hyphens") << u"http://-a--b-.example/x"_s;
    QTest::newRow("escapes kept") << u"http://h.example/a%2Fb/%41%7e?%zz#%20"_s;
    QTest::newRow("sub-delimiters") << u"http://h.example/~u/a,b;c=d:e@f$g&h+i*j!k(l)?a=$&b=*#!$&()*+,;=:@/?"_s;
    QTest::newRow("fragment and query marks") << u"http://h.example/x?a?b#c#d?e"_s;
    QTest::newRow("dot inside segments") << u"http://h.example/a./.b/a.b/...x"_s;
    QTest::newRow("scheme relative") << u"//h.example/p?q#f"_s;
    QTest::newRow("root relative") << u"/p/a.htm?q=1#f"_s;
    QTest::newRow("root relative, query marks") << u"/p??#?#"_s;
}

void UrlParserTest::canonicalHrefsResolveAsParsed()
{
    QFETCH(QString, href);
    // User info and a port of its own make this base demanding: the rows relative to the scheme or
    // root show whether resolver and parser take over the same parts of it.
    const QString page = u"https://user:pw@cn.bing.com:8443/search?q=x"_s;
    const WebUrl base = parsedBase(page);
    const std::optional<WebUrl> parsed = parseWebUrl(href, &base);
    QVERIFY(parsed);
    // The resolver gets the page as a QUrl and the href as UTF-8 bytes, the parser a WebUrl and a
    // QString. The expected value is computed, not written down, so this row proves agreement and
    // the tables above correctness.
    QCOMPARE(HrefResolver(QUrl(page), {}).resolve(href.toUtf8()), parsed->serialize());
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UrlParserTest)
#include "tst_urlparser.moc"
