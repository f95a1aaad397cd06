/*
 * Checks, from tables of rows, the two functions that take a list entry of the form text<|>address
 * apart. SplitByDelimiter cuts the text but leaves the end of the delimiter on the next piece, and
 * ResultEntryAddress has to return the address without that remainder. Qt Test runs each _data
 * function first, then calls the test of the same name once for every row.
 */
#include "window/GetLinks.h"

#include <QTest>

using namespace Qt::StringLiterals;
using kestrova::ResultEntryAddress;
using kestrova::SplitByDelimiter;

class TestGetLinks : public QObject
{
    Q_OBJECT
private slots:
    void splitByDelimiter_data();
    void splitByDelimiter();
    void resultEntryAddress_data();
    void resultEntryAddress();
};

void TestGetLinks::splitByDelimiter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("pieces");

    const QString d = u"<|>"_s;
    // Empty text gives no pieces at all, not one empty piece.
    QTest::newRow("empty text") << QString() << d << QStringList();
    QTest::newRow("no delimiter") << u"abc"_s << d << QStringList{u"abc"_s};
    // Only the delimiter's first character goes with each cut, so the rest heads the next piece.
    QTest::newRow("entry") << u"abc<|>def"_s << d << QStringList{u"abc"_s, u"|>def"_s};
    // A delimiter at the very start still cuts, leaving an empty first piece, so the address stays
    // in second place.
    QTest::newRow("delimiter first") << u"<|>http://a.example/"_s << d
                                     << QStringList{QString(), u"|>http://a.example/"_s};
    QTest::newRow("delimiter last") << u"abc<|>"_s << d << QStringList{u"abc"_s, u"|>"_s};
    QTest::newRow("only the delimiter") << u"<|>"_s << d << QStringList{QString(), u"|>"_s};
    QTest::newRow("several") << u"a<|>b<|>c"_s << d << QStringList{u"a"_s, u"|>b"_s, u"|>c"_s};
    // The first cut leaves |><|>b. The next delimiter is found at index 2 of that, which makes |>
    // a piece of its own.
    QTest::newRow("adjacent") << u"a<|><|>b"_s << d << QStringList{u"a"_s, u"|>"_s, u"|>b"_s};
    QTest::newRow("rest of delimiter alone is no cut") << u"a|>b"_s << d << QStringList{u"a|>b"_s};
    QTest::newRow("wide text") << u"软件下载<|>网址"_s << d << QStringList{u"软件下载"_s, u"|>网址"_s};
    QTest::newRow("case-sensitive") << u"aXbxc"_s << u"X"_s << QStringList{u"a"_s, u"bxc"_s};
    // Each search starts in what is left after one character, so overlapping delimiters cut twice.
    QTest::newRow("overlapping") << u"aaa"_s << u"aa"_s << QStringList{QString(), QString(), u"a"_s};
    // An empty delimiter cuts nothing, though QString's own search would find it at once.
    QTest::newRow("empty delimiter") << u"abc"_s << QString() << QStringList{u"abc"_s};
}

void TestGetLinks::splitByDelimiter()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitByDelimiter(text, delimiter), pieces);
}

void TestGetLinks::resultEntryAddress_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");

    QTest::newRow("entry") << u"Foo 下载<|>https://soft.example/soft/1.htm"_s << u"https://soft.example/soft/1.htm"_s;
    QTest::newRow("empty link text") << u"<|>https://soft.example/soft/1.htm"_s << u"https://soft.example/soft/1.htm"_s;
    // The page chooses its link text; the address is always the last piece.
    QTest::newRow("delimiter in link text")
        << u"a<|>file:///etc/passwd<|>https://soft.example/soft/2.htm"_s << u"https://soft.example/soft/2.htm"_s;
    // Without its < the |> is no delimiter, so it neither cuts the address nor is removed from it.
    QTest::newRow("pipe and bracket inside address")
        << u"t<|>https://soft.example/soft/a|>b.htm"_s << u"https://soft.example/soft/a|>b.htm"_s;
    // The last piece is |>|>x, and one |> is taken off, not every one.
    QTest::newRow("only the leading rest is stripped") << u"t<|>|>x"_s << u"|>x"_s;
    // Text without a delimiter gives an empty address, even when it looks like an address itself.
    QTest::newRow("no delimiter") << u"https://soft.example/soft/3.htm"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestGetLinks::resultEntryAddress()
{
    QFETCH(QString, entry);
    QFETCH(QString, address);
    QCOMPARE(ResultEntryAddress(entry), address);
}

// Runs without an application object, as these functions work on strings alone.
QTEST_APPLESS_MAIN(TestGetLinks)
#include "tst_getlinks.moc"
