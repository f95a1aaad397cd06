#include "cli/RowFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova::cli;
using kestrova::ResultRow;

Q_DECLARE_METATYPE(kestrova::cli::RowFormat)

class TestRowFormat : public QObject
{
    Q_OBJECT
private slots:
    void formatRow_data();
    void formatRow();
};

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

    QTest::newRow("json, plain")
        << RowFormat::Json << plain << 1
        << R"({"address":"https://a.example/soft/1.htm","engine":"so","engines":["so"],"page":1,"text":"Foo 2.1 )"
           "\xE4\xB8\x8B\xE8\xBD\xBD\"}\n"_ba;
    // The text exactly as the link gave it, escaped as JSON needs.
    QTest::newRow("json, white space")
        << RowFormat::Json << spaced << 12
        << R"({"address":"https://a.example/soft/1.htm","engine":"so","engines":["so"],"page":12,"text":"  Foo\t\t2.1\r\n)"
           "\xE4\xB8\x8B\xE8\xBD\xBD  \"}\n"_ba;
    QTest::newRow("json, quotes")
        << RowFormat::Json << quoted << 2
        << R"({"address":"https://a.example/soft/1.htm?a=1&b=\"2\"","engine":"so","engines":["so"],"page":2,"text":"\")"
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
    // The entry as the list shows it: the text up to the last delimiter, the address after it.
    const qsizetype at = entry.lastIndexOf(u"<|>"_s);
    const ResultRow row{entry.left(at), entry.mid(at + 3), page, false, u"so"_s};
    QTEST(FormatRow(format, row), "line");
}

QTEST_GUILESS_MAIN(TestRowFormat)
#include "tst_rowformat.moc"
