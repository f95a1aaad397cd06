#include "cli/RowFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova::cli;

Q_DECLARE_METATYPE(kestrova::cli::RowFormat)

class TestRowFormat : public QObject
{
    Q_OBJECT
private slots:
    void splitResultEntry_data();
    void splitResultEntry();
    void formatRow_data();
    void formatRow();
};

void TestRowFormat::splitResultEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    QTest::newRow("entry") << u"Foo 下载<|>https://a.example/soft/1.htm"_s << u"Foo 下载"_s
                           << u"https://a.example/soft/1.htm"_s;
    QTest::newRow("empty text") << u"<|>https://a.example/soft/1.htm"_s << QString()
                                << u"https://a.example/soft/1.htm"_s;
    // The link text is the page's to choose; the address is what follows the last delimiter.
    QTest::newRow("delimiter in the text") << u"a<|>https://evil.example/<|>https://a.example/soft/1.htm"_s
                                           << u"a<|>https://evil.example/"_s << u"https://a.example/soft/1.htm"_s;
    QTest::newRow("adjacent delimiters") << u"a<|><|>b"_s << u"a<|>"_s << u"b"_s;
    QTest::newRow("no delimiter") << u"just text"_s << u"just text"_s << QString();
}

void TestRowFormat::splitResultEntry()
{
    QFETCH(QString, entry);
    const ResultRow row = SplitResultEntry(entry);
    QTEST(row.text, "text");
    QTEST(row.address, "address");
}

void TestRowFormat::formatRow_data()
{
    QTest::addColumn<RowFormat>("format");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("line");

    const QString plain = u"Foo 2.1 下载<|>https://a.example/soft/1.htm"_s;
    const QString spaced = u"  Foo\t\t2.1\r\n下载  <|>https://a.example/soft/1.htm"_s;
    const QString separators = u"a\u2028b\u2029c\u0085d\ve\ff<|>https://a.example/soft/1.htm"_s;
    const QString quoted = u"\"引号\" \\ /<|>https://a.example/soft/1.htm?a=1&b=\"2\""_s;

    QTest::newRow("lines, plain") << RowFormat::Lines << plain << 1
                                  << "Foo 2.1 \xE4\xB8\x8B\xE8\xBD\xBD<|>https://a.example/soft/1.htm\n"_ba;
    // As the window lists it: every run of white space one blank, the delimiter shown.
    QTest::newRow("lines, white space") << RowFormat::Lines << spaced << 1
                                        << " Foo 2.1 \xE4\xB8\x8B\xE8\xBD\xBD <|>https://a.example/soft/1.htm\n"_ba;
    QTest::newRow("lines, separators") << RowFormat::Lines << separators << 1
                                       << "a b c d e f<|>https://a.example/soft/1.htm\n"_ba;

    QTest::newRow("tsv, plain") << RowFormat::Tsv << plain << 1
                                << "Foo 2.1 \xE4\xB8\x8B\xE8\xBD\xBD\thttps://a.example/soft/1.htm\n"_ba;
    // Each tab and line break one blank, other blanks kept: the text is otherwise as the link gave it.
    QTest::newRow("tsv, white space") << RowFormat::Tsv << spaced << 1
                                      << "  Foo  2.1  \xE4\xB8\x8B\xE8\xBD\xBD  \thttps://a.example/soft/1.htm\n"_ba;
    QTest::newRow("tsv, separators") << RowFormat::Tsv << separators << 1
                                     << "a b c d e f\thttps://a.example/soft/1.htm\n"_ba;
    QTest::newRow("tsv, delimiter in the text") << RowFormat::Tsv << u"a<|>b<|>https://a.example/soft/1.htm"_s << 1
                                                << "a<|>b\thttps://a.example/soft/1.htm\n"_ba;

    QTest::newRow("json, plain") << RowFormat::Json << plain << 1
                                 << R"({"address":"https://a.example/soft/1.htm","page":1,"text":"Foo 2.1 )"
                                    "\xE4\xB8\x8B\xE8\xBD\xBD\"}\n"_ba;
    // The text exactly as the link gave it, escaped as JSON needs.
    QTest::newRow("json, white space")
        << RowFormat::Json << spaced << 12
        << R"({"address":"https://a.example/soft/1.htm","page":12,"text":"  Foo\t\t2.1\r\n)"
           "\xE4\xB8\x8B\xE8\xBD\xBD  \"}\n"_ba;
    QTest::newRow("json, quotes") << RowFormat::Json << quoted << 2
                                  << R"({"address":"https://a.example/soft/1.htm?a=1&b=\"2\"","page":2,"text":"\")"
                                     "\xE5\xBC\x95\xE5\x8F\xB7"
                                     R"(\" \\ /"})"
                                     "\n"_ba;

    QTest::newRow("urls") << RowFormat::Urls << plain << 1 << "https://a.example/soft/1.htm\n"_ba;
    QTest::newRow("urls, delimiter in the text")
        << RowFormat::Urls << u"a<|>b<|>https://a.example/soft/2.htm"_s << 3 << "https://a.example/soft/2.htm\n"_ba;
}

void TestRowFormat::formatRow()
{
    QFETCH(RowFormat, format);
    QFETCH(QString, entry);
    QFETCH(int, page);
    QTEST(FormatRow(format, entry, page), "line");
}

QTEST_GUILESS_MAIN(TestRowFormat)
#include "tst_rowformat.moc"
