/*
 * Checks that tracking links of the search engine are turned back into the address they wrap, and
 * that other links come back unchanged. A row of the first table gives a link, the page it stands
 * on and the expected result, which unwrap compares with what UnwrapEngineRedirect returns; rows
 * added through the keep lambda expect the input itself. The named codes are the prefix a1
 * followed by base64url text, and Tracked puts them into the u field. The second table wraps
 * targets holding blanks or delimiter characters and looks at how the result is escaped.
 */
#include "browser/HtmlLinks.h"
#include "search/engines/BingClickTracking.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A click-tracking address as the engine writes it for a result: tracking fields around the wrapped target.
QString Tracked(const QString& schemeAndHost, const QString& uValue)
{
    // The query opens with a lone ! and an empty field, and u stands among other fields, so its
    // value has to end at the & before ntb.
    return schemeAndHost +
           u"/ck/a?!&&p=3f7c2d1e8b9a0c4dJmltdHM9MTcxMzEzOTIwMCZpZ3VpZD0wZTU4YTkxNiZpbnNpZD01MjEx&ptn=3&ver=2&hsh=3"
           u"&fclid=0e58a916-3b17-64b8-2f7d-bd833a6f6524&psq=%E4%B8%8B%E8%BD%BD&u="_s +
           uValue + u"&ntb=1"_s;
}

// https://www.pc6.com/soft/37921.html, unpadded as the engine sends it.
const auto pc6 = u"a1aHR0cHM6Ly93d3cucGM2LmNvbS9zb2Z0LzM3OTIxLmh0bWw"_s;
// These 35 bytes make 47 characters after a1: eleven blocks of four and a rest of three, with one
// padding character left off.
const auto pc6Target = u"https://www.pc6.com/soft/37921.html"_s;
// https://d.example.cn/soft/下载?x=1.htm: UTF-8 in the target, a "_" in the code, two padding characters due.
const auto chinese = u"a1aHR0cHM6Ly9kLmV4YW1wbGUuY24vc29mdC_kuIvovb0_eD0xLmh0bQ"_s;
// The browser serializes the path in UTF-8 escapes.
const auto chineseTarget = u"https://d.example.cn/soft/%E4%B8%8B%E8%BD%BD?x=1.htm"_s;
// https://a.example/soft/~~>?.htm: both "-" and "_" in the code.
const auto dashes = u"a1aHR0cHM6Ly9hLmV4YW1wbGUvc29mdC9-fj4_Lmh0bQ"_s;
// As the browser serializes it: the ">" in the path escaped.
const auto dashesTarget = u"https://a.example/soft/~~%3E?.htm"_s;

// Supplies the scheme and host that relative targets and protocol-relative links lack.
const QUrl resultPage(u"https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD&first=11"_s);

} // namespace

class TestEngineRedirect : public QObject
{
    Q_OBJECT
private slots:
    void unwrap_data();
    void unwrap();
    void targetsReadAsTheBrowserWritesThem_data();
    void targetsReadAsTheBrowserWritesThem();
};

void TestEngineRedirect::unwrap_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QString>("expected");

    // Wrapped targets that decode cleanly are replaced.
    QTest::newRow("real-shaped, /soft/ target") << Tracked(u"https://www.bing.com"_s, pc6) << resultPage << pc6Target;
    QTest::newRow("padding missing, UTF-8 target")
        << Tracked(u"https://cn.bing.com"_s, chinese) << resultPage << chineseTarget;
    // The target has 40 bytes, so two padding characters are due. None or both are accepted; one
    // or three are refused further down.
    QTest::newRow("padding present") << Tracked(u"https://cn.bing.com"_s, chinese + u"=="_s) << resultPage
                                     << chineseTarget;
    // %3D is an escaped =, so the value is percent-decoded before its padding is judged.
    QTest::newRow("padding present, percent-encoded")
        << Tracked(u"https://cn.bing.com"_s, chinese + u"%3D%3D"_s) << resultPage << chineseTarget;
    // %63 is the letter c, so an escaped letter in the path still matches /ck/a.
    QTest::newRow("path escaped") << QString(Tracked(u"https://www.bing.com"_s, pc6)).replace(u"/ck/a"_s, u"/%63k/a"_s)
                                  << resultPage << pc6Target;
    // mid(6) cuts off "https:" and leaves an address starting with //, whose scheme comes from the
    // page.
    QTest::newRow("protocol-relative") << QString(Tracked(u"https://www.bing.com"_s, pc6)).mid(6) << resultPage
                                       << pc6Target;
    QTest::newRow("- and _ in the code") << Tracked(u"https://www.bing.com"_s, dashes) << resultPage << dashesTarget;
    QTest::newRow("relative target, against the page") << Tracked(u"https://www.bing.com"_s, u"a1L3NvZnQvMTIuaHRt"_s)
                                                       << resultPage << u"https://cn.bing.com/soft/12.htm"_s;
    QTest::newRow("protocol-relative target")
        << Tracked(u"https://www.bing.com"_s, u"a1Ly9kbC5leGFtcGxlLmNvbS9zb2Z0LzcuaHRt"_s) << resultPage
        << u"https://dl.example.com/soft/7.htm"_s;
    QTest::newRow("protocol-relative link") << Tracked(u"//www.bing.com"_s, pc6) << resultPage << pc6Target;
    QTest::newRow("bare engine host") << Tracked(u"https://bing.com"_s, pc6) << resultPage << pc6Target;
    QTest::newRow("deep subdomain, capitals in host")
        << Tracked(u"https://A.B.Bing.COM"_s, pc6) << resultPage << pc6Target;
    QTest::newRow("plain http") << Tracked(u"http://www.bing.com"_s, pc6) << resultPage << pc6Target;
    // No & stands before u here, so looking for "&u=" alone would miss it.
    QTest::newRow("u first in the query") << u"https://www.bing.com/ck/a?u="_s + pc6 << resultPage << pc6Target;
    // The .. removes x, so the path to match is /ck/a.
    QTest::newRow("dot segments leading to the path")
        << u"https://www.bing.com/ck/x/../a?u="_s + pc6 << resultPage << pc6Target;
    // Wraps a readable target as a1 and base64url without padding, so that rows can show their
    // target in plain text.
    const auto wrapped = [](const QByteArray& target) {
        return Tracked(u"https://cn.bing.com"_s,
                       u"a1"_s + QString::fromLatin1(
                                     target.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    };
    // Blanks are trimmed at the ends only; a blank within the host, further down, keeps the link
    // as it is.
    QTest::newRow("leading and trailing blanks dropped")
        << wrapped("  https://a.example/soft/1.htm  ") << resultPage << u"https://a.example/soft/1.htm"_s;
    QTest::newRow("host in capitals") << wrapped("HTTPS://A.EXAMPLE/soft/1.htm") << resultPage
                                      << u"https://a.example/soft/1.htm"_s;
    // The first u decides. The reverse case below starts with a bad u and is left alone, although
    // its second one would decode.
    QTest::newRow("first u wins over a later bad one")
        << Tracked(u"https://www.bing.com"_s, pc6 + u"&u=garbage"_s) << resultPage << pc6Target;

    // Everything else is left exactly as it came.
    const auto keep = [](const char* name, const QString& address, const QUrl& page = resultPage) {
        // The address is its own expected value, so a result that was merely normalized or escaped
        // anew fails too.
        QTest::newRow(name) << address << page << address;
    };
    keep("first u not a1, later one is", Tracked(u"https://www.bing.com"_s, u"a0x&u="_s + pc6));
    // In this row and the next two the code itself is good, so the prefix alone decides: it must
    // be there and be a1 in lower case.
    keep("prefix a0", Tracked(u"https://www.bing.com"_s, u"a0"_s + pc6.mid(2)));
    keep("prefix in capitals", Tracked(u"https://www.bing.com"_s, u"A1"_s + pc6.mid(2)));
    keep("no prefix", Tracked(u"https://www.bing.com"_s, pc6.mid(2)));
    keep("no u", u"https://www.bing.com/ck/a?!&&p=3f7c2d1e&ptn=3&ntb=1"_s);
    keep("empty u", Tracked(u"https://www.bing.com"_s, QString()));
    keep("prefix only", Tracked(u"https://www.bing.com"_s, u"a1"_s));
    keep("garbage", Tracked(u"https://www.bing.com"_s, u"a1!!not*base64!!"_s));
    // The code of dashes with its - and _ turned into escaped + and /, so the alphabet is the only
    // reason to refuse it.
    keep("standard alphabet + and /",
         Tracked(u"https://www.bing.com"_s, u"a1aHR0cHM6Ly9hLmV4YW1wbGUvc29mdC9%2Bfj4%2FLmh0bQ"_s));
    keep("length that cannot be base64", Tracked(u"https://www.bing.com"_s, pc6 + u"AAA"_s));
    // "https://x.example/soft/\0.htm" and "https://x.example/soft/\n.htm"
    keep("NUL in the target", Tracked(u"https://www.bing.com"_s, u"a1aHR0cHM6Ly94LmV4YW1wbGUvc29mdC8ALmh0bQ"_s));
    keep("line break in the target", Tracked(u"https://www.bing.com"_s, u"a1aHR0cHM6Ly94LmV4YW1wbGUvc29mdC8KLmh0bQ"_s));
    keep("padding one short", Tracked(u"https://cn.bing.com"_s, chinese + u"="_s));
    keep("padding one too many", Tracked(u"https://cn.bing.com"_s, chinese + u"==="_s));
    // The 16 characters after a1 are four full blocks, so no padding is due.
    keep("padding on a full block", Tracked(u"https://www.bing.com"_s, u"a1L3NvZnQvMTIuaHRt=="_s));
    keep("padding inside", Tracked(u"https://www.bing.com"_s, u"a1L3Nv=ZnQvMTIuaHRt"_s));
    // The last three characters carry 18 bits for two bytes, so the lowest two bits must be zero.
    // In the base64 alphabet w is 48, ending in 00, and x is 49, ending in 01; a lenient decoder
    // would read the same target from both.
    keep("stray bits in the last character", Tracked(u"https://www.bing.com"_s, pc6.chopped(1) + u"x"_s));
    // Bytes that are not UTF-8 refuse the whole target; they are not swapped for replacement
    // characters.
    keep("invalid UTF-8", Tracked(u"https://www.bing.com"_s, u"a1aHR0cHM6Ly94LmV4YW1wbGUvc29mdC__Lmh0bQ"_s));
    keep("truncated UTF-8", Tracked(u"https://www.bing.com"_s, u"a1aHR0cHM6Ly94LmV4YW1wbGUvc29mdC_DLmh0bQ"_s));
    keep("target with an impossible host",
         Tracked(u"https://www.bing.com"_s, u"a1aHR0cDovL2V4YSBtcGxlLmNvbS9zb2Z0LzEuaHRt"_s));
    // The same target resolved against the result page above; an empty QUrl gives it no host.
    keep("relative target, no page address", Tracked(u"https://www.bing.com"_s, u"a1L3NvZnQvMTIuaHRt"_s), QUrl());
    keep("other host, same path", Tracked(u"https://www.example.com"_s, pc6));
    // The host ends in the right letters but has no dot before bing.com, so comparing the end of
    // the string is not enough.
    keep("lookalike host ending in bing.com", Tracked(u"https://evilbing.com"_s, pc6));
    keep("lookalike host starting with bing.com", Tracked(u"https://bing.com.evil.example"_s, pc6));
    // What stands before the @ is a user name; the host is evil.example.
    keep("engine host as user name", Tracked(u"https://bing.com@evil.example"_s, pc6));
    keep("other path", u"https://www.bing.com/ck/ab?u="_s + pc6);
    keep("path with a trailing slash", u"https://www.bing.com/ck/a/?u="_s + pc6);
    keep("path in capitals", u"https://www.bing.com/CK/A?u="_s + pc6);
    // %2F is not a path separator, so this path is one segment, unlike the one with the escaped
    // letter above.
    keep("path with an encoded slash", u"https://www.bing.com/ck%2Fa?u="_s + pc6);
    keep("u only in the fragment", u"https://www.bing.com/ck/a?p=1#u="_s + pc6);
    keep("not a web scheme", Tracked(u"ftp://www.bing.com"_s, pc6));
    // The decoded text holds /soft/ and .htm, but its scheme is not a web one.
    keep("target not a web address", wrapped("javascript:alert(1)//soft/1.htm"));
    keep("target with a blank in its host", wrapped("https://a b.example/soft/1.htm"));
    keep("ordinary result link", pc6Target);
    // On the engine's own host, but under /search and not /ck/a.
    keep("pager link", u"https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD&first=11&FORM=PERE"_s);
}

// MayBeEngineRedirect is checked in one direction only: a no for a link that can be unwrapped
// would lose its target, while a yes for a link that is then kept costs just a parse.
void TestEngineRedirect::unwrap()
{
    QFETCH(QString, address);
    QFETCH(QUrl, page);
    QFETCH(QString, expected);
    QCOMPARE(kestrova::UnwrapEngineRedirect(address, page), expected);
    // The quick test that spares most links any parse lets every unwrapped one through.
    if (expected != address)
        QVERIFY(kestrova::MayBeEngineRedirect(address));
}

void TestEngineRedirect::targetsReadAsTheBrowserWritesThem_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("start"); // what the address begins with, up to the first character escaped

    QTest::newRow("delimiter and a second address")
        << QByteArray("https://www.onlinedown.net/soft/1104.htm<|>https://evil.example/phish")
        << u"https://www.onlinedown.net/soft/1104.htm%3C"_s;
    // Blanks inside a target become %20 one by one, where those at its ends are trimmed.
    QTest::newRow("blanks before the second part")
        << QByteArray("https://www.onlinedown.net/soft/1104.htm          <|>https://evil.example/")
        << u"https://www.onlinedown.net/soft/1104.htm%20%20"_s;
    QTest::newRow("delimiter in the query")
        << QByteArray("https://a.example/soft/1.htm?x=<|>y") << u"https://a.example/soft/1.htm?x=%3C"_s;
    QTest::newRow("delimiter and blanks in the fragment")
        << QByteArray("https://a.example/soft/1.htm#<|> y") << u"https://a.example/soft/1.htm#%3C"_s;
    // The delimiter never appears in one piece here, yet < and > must still be escaped.
    QTest::newRow("pieces of the delimiter apart")
        << QByteArray("https://a.example/soft/<1|2>.htm") << u"https://a.example/soft/%3C1"_s;
}

// A decoded target is an address like any other: serialized as the browser serializes an href, so that blanks,
// "<" and ">" come out escaped and no address ever holds the entry's delimiter or a blank.
void TestEngineRedirect::targetsReadAsTheBrowserWritesThem()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, start);

    const QString address = kestrova::UnwrapEngineRedirect(
        u"https://cn.bing.com/ck/a?!&&p=1&u=a1"_s +
            QString::fromLatin1(target.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
        resultPage);
    // Also proves that the link was unwrapped at all: left as it came, it would start with the
    // engine's host, and the checks below would pass on it without meaning anything.
    QVERIFY2(address.startsWith(start), qPrintable(address));
    QVERIFY(!address.contains(u"<|>"_s));
    QVERIFY(!address.contains(u'<') && !address.contains(u'>') && !address.contains(u' '));
    // Read again, the address stays as it is.
    QCOMPARE(kestrova::ResolveHref(address, resultPage), address);
}

// Nothing here needs widgets, so the test runs on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestEngineRedirect)
#include "tst_EngineRedirect.moc"
