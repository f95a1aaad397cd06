/*
 * Runs HrefResolver over a table of hrefs and compares each result, character for character, with
 * the address a browser would report. QTest fills the table from the _data slot, then calls the
 * test slot once per row, so a row stands alone and builds its own resolver. The rows fall into
 * three groups by page: an https result page, an http page in a Chinese legacy encoding, and
 * about:blank, which offers no path to resolve against.
 */
#include "browser/HrefResolver.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Hrefs resolved as a browser's href getter gives them, on the fast paths and the full parse alike.
class AddressesTest : public QObject
{
    Q_OBJECT
private slots:
    void resolvesAsABrowser_data();
    void resolvesAsABrowser();
};

void AddressesTest::resolvesAsABrowser_data()
{
    // Column names and types must match the QFETCH calls in the test slot, and each row streams
    // its values in this order.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("queryEncoding");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("resolved");

    // A root-relative href takes the scheme and host from here and drops this path and query.
    const QString serp = u"https://cn.bing.com/search?q=x"_s;

    // Addresses a result page writes as the browser serializes them come back unchanged; the rows around
    // them each differ in one detail that the browser does change.
    QTest::newRow("absolute, canonical") << serp << QByteArray() << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s
                                         << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s;
    // Escapes already present are kept: the % of %E4 must not turn into %25.
    QTest::newRow("root relative, canonical") << serp << QByteArray() << u"/search?q=%E4%B8%8B&first=11"_s
                                              << u"https://cn.bing.com/search?q=%E4%B8%8B&first=11"_s;
    QTest::newRow("other scheme than the page's")
        << serp << QByteArray() << u"http://soft.example.cn/x"_s << u"http://soft.example.cn/x"_s;
    // Only a segment that is exactly one or two dots, plain or escaped, is removed; a name that
    // merely starts with a dot stays.
    QTest::newRow("dot file is no dot segment")
        << serp << QByteArray() << u"/a/.hidden/x"_s << u"https://cn.bing.com/a/.hidden/x"_s;
    QTest::newRow("numeric host") << serp << QByteArray() << u"https://10.0.0.1/x"_s << u"https://10.0.0.1/x"_s;
    QTest::newRow("no path") << serp << QByteArray() << u"https://soft.example.cn"_s << u"https://soft.example.cn/"_s;
    QTest::newRow("query without path") << serp << QByteArray() << u"https://soft.example.cn?x"_s
                                        << u"https://soft.example.cn/?x"_s;
    // The single dot vanishes and %2E%2E counts as "..", taking b with it: /a/./b/%2E%2E/c ends as
    // /a/c.
    QTest::newRow("dot segments, plain and escaped")
        << serp << QByteArray() << u"https://soft.example.cn/a/./b/%2E%2E/c"_s << u"https://soft.example.cn/a/c"_s;
    QTest::newRow("relative dot segments") << serp << QByteArray() << u"/a/b/../c"_s << u"https://cn.bing.com/a/c"_s;
    QTest::newRow("apostrophe in query") << serp << QByteArray() << u"https://soft.example.cn/q?it's"_s
                                         << u"https://soft.example.cn/q?it%27s"_s;
    // The path escapes | as %7C and ^ as %5E, in upper-case hex digits.
    QTest::newRow("bar and caret in path") << serp << QByteArray() << u"/p|q^r"_s << u"https://cn.bing.com/p%7Cq%5Er"_s;
    QTest::newRow("backtick in fragment") << serp << QByteArray() << u"/x#a`b"_s << u"https://cn.bing.com/x#a%60b"_s;
    QTest::newRow("upper-case host") << serp << QByteArray() << u"https://Soft.Example.cn/x"_s
                                     << u"https://soft.example.cn/x"_s;
    // 443 is what https implies, so the port is dropped.
    QTest::newRow("default port") << serp << QByteArray() << u"https://soft.example.cn:443/x"_s
                                  << u"https://soft.example.cn/x"_s;
    // The C++ literal holds one backslash, which a browser reads as a slash in http and https
    // addresses.
    QTest::newRow("backslash") << serp << QByteArray() << u"https://soft.example.cn/a\\b"_s
                               << u"https://soft.example.cn/a/b"_s;
    // Only the scheme comes from the page; host, path, query and fragment are the href's own.
    QTest::newRow("protocol relative") << serp << QByteArray() << u"//soft.example.cn/x?y#z"_s
                                       << u"https://soft.example.cn/x?y#z"_s;
    QTest::newRow("protocol relative, no path")
        << serp << QByteArray() << u"//soft.example.cn"_s << u"https://soft.example.cn/"_s;
    QTest::newRow("protocol relative, dot segment")
        << serp << QByteArray() << u"//soft.example.cn/a/../b"_s << u"https://soft.example.cn/b"_s;
    QTest::newRow("non-ASCII path") << serp << QByteArray() << u"/软件"_s
                                    << u"https://cn.bing.com/%E8%BD%AF%E4%BB%B6"_s;

    // A page in a legacy encoding sends its links' queries in that encoding, escaped as a browser escapes
    // a query: only the bytes a query may not hold as they are.
    const QString gbk = u"http://soft.example.cn/list/index.htm"_s;
    // 丂 is the bytes 81 40 in this encoding. 0x40 is a plain @, which a query may hold, so only
    // the first byte is escaped.
    QTest::newRow("legacy query, second byte @")
        << gbk << QByteArray("GB18030") << u"/s?q=丂"_s << u"http://soft.example.cn/s?q=%81@"_s;
    // Each character gives two escaped bytes, 压 being D1 B9, and the space becomes %20, not a plus
    // sign.
    QTest::newRow("legacy query, plain bytes") << gbk << QByteArray("GB18030") << u"/s?q=压缩 软件"_s
                                               << u"http://soft.example.cn/s?q=%D1%B9%CB%F5%20%C8%ED%BC%FE"_s;
    // One href mixes both encodings: 路 in the path gives three UTF-8 bytes, 径 in the query two
    // legacy ones, 说 in the fragment three again.
    QTest::newRow("legacy query, path and fragment stay UTF-8")
        << gbk << QByteArray("GB18030") << u"/路?径#说"_s << u"http://soft.example.cn/%E8%B7%AF?%BE%B6#%E8%AF%B4"_s;

    // An about:blank page has no path to resolve against: a browser keeps a relative href as written.
    const QString blank = u"about:blank"_s;
    QTest::newRow("about:blank, relative") << blank << QByteArray() << u"x.htm"_s << u"x.htm"_s;
    QTest::newRow("about:blank, root relative") << blank << QByteArray() << u"/soft/x.htm"_s << u"/soft/x.htm"_s;
    QTest::newRow("about:blank, query") << blank << QByteArray() << u"?q=1"_s << u"?q=1"_s;
    // A fragment is the one relative form that works here, since it is appended to the page
    // address without touching a path.
    QTest::newRow("about:blank, fragment") << blank << QByteArray() << u"#top"_s << u"about:blank#top"_s;
    QTest::newRow("about:blank, absolute")
        << blank << QByteArray() << u"https://soft.example.cn/x"_s << u"https://soft.example.cn/x"_s;
}

void AddressesTest::resolvesAsABrowser()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, queryEncoding);
    QFETCH(QString, written);
    QFETCH(QString, resolved);
    const kestrova::HrefResolver resolver(QUrl(page), queryEncoding);
    // The href goes in as UTF-8 bytes, so for the legacy rows the resolver has to convert the
    // query itself.
    QCOMPARE(resolver.resolve(written.toUtf8()), resolved);
}

QTEST_GUILESS_MAIN(AddressesTest)
#include "tst_addresses.moc"
