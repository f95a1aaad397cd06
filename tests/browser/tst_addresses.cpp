/*
 * Checks the strings HrefResolver returns, one table row per case. Each row holds a page address,
 * the page's encoding name, an href as written and the exact string expected back. Qt Test runs
 * the data function once to fill the table, then the test body once for each row. Every row builds
 * its own resolver, so no state passes between rows and their order carries no meaning.
 */
#include "browser/HrefResolver.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Hrefs resolved as a browser's href getter gives them, on the fast paths and the full parse alike.
class AddressesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the test by name: it must be the test's name plus "_data", or
    // the body runs without rows and its fetches fail.
    void resolvesAsABrowser_data();
    void resolvesAsABrowser();
};

void AddressesTest::resolvesAsABrowser_data()
{
    // Values are streamed into a row in this column order, and each must have exactly the column's
    // type. The names are what the body fetches by.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("queryEncoding");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("resolved");

    const QString serp = u"https://cn.bing.com/search?q=x"_s;

    // Addresses a result page writes as the browser serializes them come back unchanged; the rows around
    // them each differ in one detail that the browser does change.
    QTest::newRow("absolute, canonical") << serp << QByteArray() << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s
                                         << u"https://soft.example.cn/soft/1.htm?a=1&b=2#top"_s;
    // The written path and query replace the page's own; escapes already present are neither
    // decoded nor escaped a second time.
    QTest::newRow("root relative, canonical") << serp << QByteArray() << u"/search?q=%E4%B8%8B&first=11"_s
                                              << u"https://cn.bing.com/search?q=%E4%B8%8B&first=11"_s;
    QTest::newRow("other scheme than the page's")
        << serp << QByteArray() << u"http://soft.example.cn/x"_s << u"http://soft.example.cn/x"_s;
    // Only a segment that is exactly one or two dots is removed, so a name that merely starts with
    // a dot stays.
    QTest::newRow("dot file is no dot segment")
        << serp << QByteArray() << u"/a/.hidden/x"_s << u"https://cn.bing.com/a/.hidden/x"_s;
    QTest::newRow("numeric host") << serp << QByteArray() << u"https://10.0.0.1/x"_s << u"https://10.0.0.1/x"_s;
    QTest::newRow("no path") << serp << QByteArray() << u"https://soft.example.cn"_s << u"https://soft.example.cn/"_s;
    QTest::newRow("query without path") << serp << QByteArray() << u"https://soft.example.cn?x"_s
                                        << u"https://soft.example.cn/?x"_s;
    // "." is dropped, and "%2E%2E" counts as ".." and takes "b" with it: /a/./b/%2E%2E/c leaves
    // /a/c.
    QTest::newRow("dot segments, plain and escaped")
        << serp << QByteArray() << u"https://soft.example.cn/a/./b/%2E%2E/c"_s << u"https://soft.example.cn/a/c"_s;
    QTest::newRow("relative dot segments") << serp << QByteArray() << u"/a/b/../c"_s << u"https://cn.bing.com/a/c"_s;
    QTest::newRow("apostrophe in query") << serp << QByteArray() << u"https://soft.example.cn/q?it's"_s
                                         << u"https://soft.example.cn/q?it%27s"_s;
    QTest::newRow("bar and caret in path") << serp << QByteArray() << u"/p|q^r"_s << u"https://cn.bing.com/p%7Cq%5Er"_s;
    QTest::newRow("backtick in fragment") << serp << QByteArray() << u"/x#a`b"_s << u"https://cn.bing.com/x#a%60b"_s;
    QTest::newRow("upper-case host") << serp << QByteArray() << u"https://Soft.Example.cn/x"_s
                                     << u"https://soft.example.cn/x"_s;
    // 443 is the default for https, so the serialized address leaves it out.
    QTest::newRow("default port") << serp << QByteArray() << u"https://soft.example.cn:443/x"_s
                                  << u"https://soft.example.cn/x"_s;
    // The C++ literal holds a single backslash, which http and https addresses treat as a slash.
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
    // 丂 is the bytes 81 40 here. 0x81 is not ASCII and is escaped, while 0x40 is "@", which a
    // query may hold as it is.
    QTest::newRow("legacy query, second byte @")
        << gbk << QByteArray("GB18030") << u"/s?q=丂"_s << u"http://soft.example.cn/s?q=%81@"_s;
    QTest::newRow("legacy query, plain bytes") << gbk << QByteArray("GB18030") << u"/s?q=压缩 软件"_s
                                               << u"http://soft.example.cn/s?q=%D1%B9%CB%F5%20%C8%ED%BC%FE"_s;
    // One href, two encodings: 径 in the query becomes its GB18030 bytes BE B6, while 路 and 说
    // around it become three UTF-8 bytes each.
    QTest::newRow("legacy query, path and fragment stay UTF-8")
        << gbk << QByteArray("GB18030") << u"/路?径#说"_s << u"http://soft.example.cn/%E8%B7%AF?%BE%B6#%E8%AF%B4"_s;

    // Each legacy encoding's query is written by the Encoding Standard's encoder, which differs from other
    // converters in the tables and in what it cannot write (an HTML character reference, percent-encoded).
    QTest::newRow("Big5, a Hong Kong extension is never written")
        << gbk << QByteArray("Big5") << u"/s?q=下載䏰"_s << u"http://soft.example.cn/s?q=%A4U%B8%FC%26%2317392%3B"_s;
    // Big5 lists 十 at both A2CC and A451. The second is expected, and its trail byte 0x51 appears
    // as a plain "Q".
    QTest::newRow("Big5, the last of two pointers")
        << gbk << QByteArray("Big5") << u"/s?q=十"_s << u"http://soft.example.cn/s?q=%A4Q"_s;
    QTest::newRow("EUC-KR is windows-949")
        << gbk << QByteArray("EUC-KR") << u"/s?q=똠"_s << u"http://soft.example.cn/s?q=%8Cc"_s;
    QTest::newRow("gb18030, a code point of GB18030-2022")
        << gbk << QByteArray("GB18030") << u"/s?q=龴"_s << u"http://soft.example.cn/s?q=%FEY"_s;
    QTest::newRow("gb18030, its old private-use code point")
        << gbk << QByteArray("GB18030") << u"/s?q="_s << u"http://soft.example.cn/s?q=%A6%D9"_s;
    // 0xE5E5 is 58853 in decimal, so the query carries "&#58853;" with "&", "#" and ";" escaped.
    QTest::newRow("gbk, U+E5E5 has no bytes")
        << gbk << QByteArray("GBK") << u"/s?q="_s << u"http://soft.example.cn/s?q=%26%2358853%3B"_s;
    QTest::newRow("Shift_JIS, not from the NEC-selected rows")
        << gbk << QByteArray("Shift_JIS") << u"/s?q=ⅰ"_s << u"http://soft.example.cn/s?q=%FA@"_s;
    QTest::newRow("EUC-JP, from them") << gbk << QByteArray("EUC-JP") << u"/s?q=ⅰ中"_s
                                       << u"http://soft.example.cn/s?q=%FC%F1%C3%E6"_s;
    // ESC $ B switches to the two-byte set, where 中 is the bytes "Cf"; ESC ( B must switch back
    // before the ASCII "a". Only the ESC bytes need escaping.
    QTest::newRow("ISO-2022-JP, escapes and all")
        << gbk << QByteArray("ISO-2022-JP") << u"/s?q=中a"_s << u"http://soft.example.cn/s?q=%1B$BCf%1B(Ba"_s;
    QTest::newRow("iso-8859-9 is windows-1254")
        << gbk << QByteArray("iso-8859-9") << u"/s?q=Ğ€"_s << u"http://soft.example.cn/s?q=%D0%80"_s;
    QTest::newRow("x-user-defined") << gbk << QByteArray("x-user-defined") << u"/s?q=é"_s
                                    << u"http://soft.example.cn/s?q=%80%26%23233%3B"_s;
    QTest::newRow("UTF-16 pages send UTF-8")
        << gbk << QByteArray("UTF-16LE") << u"/s?q=中"_s << u"http://soft.example.cn/s?q=%E4%B8%AD"_s;
    // Schemes that are not special, and ws and wss, send their query in UTF-8 whatever the page's encoding.
    QTest::newRow("legacy page, mailto query") << gbk << QByteArray("GBK") << u"mailto:a@example.cn?subject=中文"_s
                                               << u"mailto:a@example.cn?subject=%E4%B8%AD%E6%96%87"_s;
    QTest::newRow("legacy page, wss query")
        << gbk << QByteArray("GBK") << u"wss://example.cn/x?中"_s << u"wss://example.cn/x?%E4%B8%AD"_s;
    // Unlike wss, ftp is a special scheme that keeps the page's encoding: 中 goes out as its GBK
    // bytes D6 D0.
    QTest::newRow("legacy page, ftp query")
        << gbk << QByteArray("GBK") << u"ftp://example.cn/x?中"_s << u"ftp://example.cn/x?%D6%D0"_s;

    // An about:blank page has no path to resolve against: a browser keeps a relative href as written.
    const QString blank = u"about:blank"_s;
    QTest::newRow("about:blank, relative") << blank << QByteArray() << u"x.htm"_s << u"x.htm"_s;
    QTest::newRow("about:blank, root relative") << blank << QByteArray() << u"/soft/x.htm"_s << u"/soft/x.htm"_s;
    QTest::newRow("about:blank, query") << blank << QByteArray() << u"?q=1"_s << u"?q=1"_s;
    // A fragment is the one relative form that resolves against about:blank, so it is appended to
    // the page address.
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
    // The href goes in as UTF-8 in every row; queryEncoding affects only the address that comes
    // out. The comparison is exact, down to the case of the escapes' hex digits.
    QCOMPARE(resolver.resolve(written.toUtf8()), resolved);
}

// Supplies main() with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(AddressesTest)
#include "tst_addresses.moc"
