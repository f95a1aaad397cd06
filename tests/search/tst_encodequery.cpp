/*
 * Checks the text form of a search: EncodeQuery turns each UTF-8 byte of the query into "%" and
 * two hex digits, and SearchAddress puts the result behind a host. The tables hold the exact
 * strings, so a change of letter case or of what is escaped shows up at once.
 */
#include "search/EncodeQuery.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

class TestEncodeQuery : public QObject
{
    Q_OBJECT
private slots:
    void encodeQuery_data();
    void encodeQuery();
    void searchAddress_data();
    void searchAddress();
};

void TestEncodeQuery::encodeQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two letters") << u"ab"_s << u"%61%62"_s;
    // General URL encoders leave letters and digits as they are; here "Q" must become %51, so such
    // an encoder cannot stand in.
    QTest::newRow("letters are escaped too") << u"Qt"_s << u"%51%74"_s;
    QTest::newRow("blank is not a plus") << u" "_s << u"%20"_s;
    QTest::newRow("CJK, three bytes") << u"中"_s << u"%E4%B8%AD"_s;
    QTest::newRow("mixed, in UTF-8 order") << u"a中"_s << u"%61%E4%B8%AD"_s;
    QTest::newRow("digits and punctuation") << u"0+%&="_s << u"%30%2B%25%26%3D"_s;
    QTest::newRow("low bytes zero-padded") << u"\t\n"_s << u"%09%0A"_s;
    QTest::newRow("two-byte letter, upper-case hex") << u"é"_s << u"%C3%A9"_s;
    // QString holds this character as two UTF-16 units. Encoding them one by one would give two
    // broken sequences instead of F0 9F 98 80.
    QTest::newRow("surrogate pair is one 4-byte sequence") << u"😀"_s << u"%F0%9F%98%80"_s;
    QTest::newRow("query text taken untrimmed") << u" 7-Zip "_s << u"%20%37%2D%5A%69%70%20"_s;
}

void TestEncodeQuery::encodeQuery()
{
    QFETCH(QString, query);
    QFETCH(QString, encoded);
    QCOMPARE(EncodeQuery(query), encoded);
}

void TestEncodeQuery::searchAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("address");

    QTest::newRow("empty query ends in q=") << u"cn.bing.com"_s << QString() << u"https://cn.bing.com/search?q="_s;
    QTest::newRow("https, encoded query, nothing added")
        << u"cn.bing.com"_s << u"a中"_s << u"https://cn.bing.com/search?q=%61%E4%B8%AD"_s;
    // The port passes through unescaped, which lets a local server take the engine's place.
    QTest::newRow("other host") << u"127.0.0.1:8080"_s << u"x"_s << u"https://127.0.0.1:8080/search?q=%78"_s;
}

void TestEncodeQuery::searchAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, query);
    QFETCH(QString, address);
    QCOMPARE(SearchAddress(host, query), address);
}

QTEST_GUILESS_MAIN(TestEncodeQuery)
#include "tst_encodequery.moc"
