/*
 * Checks how command line arguments become search options or a refusal. Each test makes a new
 * FindCommandLine with a default host and calls parse() on a program name followed by the row's
 * arguments. It then reads options() if the result is Run, or errorText() if it is UsageError. Two
 * tables hold accepted lines, one for the query and output options and one for engines and saved
 * pages, and a third holds the refused ones.
 */
#include "cli/FindCommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova::cli;

// Makes the enums known to Qt's meta-type system, through which test tables carry columns of
// custom types such as RowFormat.
Q_DECLARE_METATYPE(kestrova::cli::FindCommandLine::Result)
Q_DECLARE_METATYPE(kestrova::cli::RowFormat)

class TestFindCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void enginesAndReplay_data();
    void enginesAndReplay();
};

// Rows without the matching option show the defaults: speed 中等, page limit 0 and Tsv. In the first
// row, joining "office", "2010  下载" and " " keeps the double blank inside the second word and ends
// in two blanks, one from the join and one that was the last word itself.
void TestFindCommandLine::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("pages");
    QTest::addColumn<RowFormat>("format");
    QTest::addColumn<QString>("host");

    // Has to equal the host given to the constructor in accepted(), since the rows without --host
    // expect that default back.
    const QString host = u"search.example"_s;
    // The words come back joined by one blank, whatever blanks they held.
    QTest::newRow("words joined") << QStringList{u"office"_s, u"2010  下载"_s, u" "_s} << u"office 2010  下载  "_s
                                  << u"中等"_s << 0 << RowFormat::Tsv << host;
    // After a bare -- even words that look like options belong to the query, so the page limit
    // stays 0.
    QTest::newRow("words after --") << QStringList{u"--"_s, u"--pages"_s, u"-q"_s} << u"--pages -q"_s << u"中等"_s << 0
                                    << RowFormat::Tsv << host;
    QTest::newRow("speed in Chinese") << QStringList{u"--speed"_s, u"极快"_s, u"x"_s} << u"x"_s << u"极快"_s << 0
                                      << RowFormat::Tsv << host;
    // English speed words are turned into the Chinese ones: slow gives 很慢, fast 极快 and medium 中等.
    // Code that reads speedText sees one spelling per speed.
    QTest::newRow("speed in English") << QStringList{u"-s"_s, u"slow"_s, u"qt"_s} << u"qt"_s << u"很慢"_s << 0
                                      << RowFormat::Tsv << host;
    QTest::newRow("speed word in capitals")
        << QStringList{u"--speed=FAST"_s, u"qt"_s} << u"qt"_s << u"极快"_s << 0 << RowFormat::Tsv << host;
    QTest::newRow("medium") << QStringList{u"--speed=medium"_s, u"qt"_s} << u"qt"_s << u"中等"_s << 0 << RowFormat::Tsv
                            << host;
    QTest::newRow("pages") << QStringList{u"--pages"_s, u"3"_s, u"qt"_s} << u"qt"_s << u"中等"_s << 3 << RowFormat::Tsv
                           << host;
    QTest::newRow("lines") << QStringList{u"--format=lines"_s, u"qt"_s} << u"qt"_s << u"中等"_s << 0 << RowFormat::Lines
                           << host;
    QTest::newRow("json") << QStringList{u"-f"_s, u"json"_s, u"qt"_s} << u"qt"_s << u"中等"_s << 0 << RowFormat::Json
                          << host;
    // --urls is a switch of its own that sets the format; giving it together with --format is
    // refused in the table below.
    QTest::newRow("urls") << QStringList{u"--urls"_s, u"qt"_s} << u"qt"_s << u"中等"_s << 0 << RowFormat::Urls << host;
    QTest::newRow("host with port") << QStringList{u"--host"_s, u"127.0.0.1:8443"_s, u"qt"_s} << u"qt"_s << u"中等"_s
                                    << 0 << RowFormat::Tsv << u"127.0.0.1:8443"_s;
}

void TestFindCommandLine::accepted()
{
    QFETCH(QStringList, arguments);
    FindCommandLine commandLine(u"search.example"_s);
    // The first entry stands for the program's name and does not turn up in the query.
    QCOMPARE(commandLine.parse(QStringList{u"kestrova-find"_s} + arguments), FindCommandLine::Result::Run);
    const FindOptions& options = commandLine.options();
    QTEST(options.query, "query");
    QTEST(options.speedText, "speed");
    QTEST(options.pageLimit, "pages");
    QTEST(options.format, "format");
    QTEST(options.searchHost, "host");
}

// Each reason is only a fragment, mostly the option or the quoted value at fault, so a message can
// be reworded as long as it still names what was wrong.
void TestFindCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason"); // a piece of the message

    QTest::newRow("no words") << QStringList{} << u"No words"_s;
    QTest::newRow("options but no words") << QStringList{u"--pages"_s, u"2"_s} << u"No words"_s;
    // A blank word is accepted next to a real one, but blanks alone leave nothing to search for.
    QTest::newRow("blank words") << QStringList{u" "_s, u"\t\n"_s} << u"No words"_s;
    QTest::newRow("unknown option") << QStringList{u"--colour"_s} << u"colour"_s;
    QTest::newRow("option without its value") << QStringList{u"--pages"_s} << u"pages"_s;
    QTest::newRow("unknown speed") << QStringList{u"--speed"_s, u"turbo"_s} << u"turbo"_s;
    // A limit of 0 is what options hold when --pages is absent, so a user may not ask for it
    // explicitly.
    QTest::newRow("zero pages") << QStringList{u"--pages"_s, u"0"_s} << u"'0'"_s;
    QTest::newRow("negative pages") << QStringList{u"--pages=-2"_s} << u"'-2'"_s;
    QTest::newRow("pages not a number") << QStringList{u"--pages"_s, u"five"_s} << u"'five'"_s;
    QTest::newRow("unknown format") << QStringList{u"--format"_s, u"csv"_s} << u"'csv'"_s;
    // Each option is valid alone; the refusal is for the pair, as both choose the output format.
    QTest::newRow("urls with a format") << QStringList{u"--urls"_s, u"--format=json"_s} << u"--urls"_s;
    QTest::newRow("host with a path") << QStringList{u"--host"_s, u"a.example/x"_s} << u"a.example/x"_s;
    QTest::newRow("host with user") << QStringList{u"--host"_s, u"me@a.example"_s} << u"me@a.example"_s;
    // An option given with an empty value is an error and does not fall back to the default host.
    QTest::newRow("empty host") << QStringList{u"--host="_s} << u"''"_s;
    QTest::newRow("port not a number") << QStringList{u"--host"_s, u"a.example:x"_s} << u"a.example:x"_s;
    QTest::newRow("unknown engine") << QStringList{u"--engine"_s, u"baidu"_s, u"x"_s} << u"'baidu'"_s;
    QTest::newRow("saved page without its address") << QStringList{u"--from-file"_s, u"p.html"_s} << u"--address"_s;
    QTest::newRow("saved page at no web address")
        << QStringList{u"--from-file"_s, u"p.html"_s, u"--address"_s, u"file:///p.html"_s} << u"--address"_s;
    // The address alone would settle the engine here, but an explicit "all" is refused, since a
    // saved page is read as the page of one engine.
    QTest::newRow("saved page of every engine")
        << QStringList{u"--from-file=p.html"_s, u"--address=https://www.so.com/s?q=x"_s, u"--engine=all"_s}
        << u"--engine"_s;
    QTest::newRow("pager alone") << QStringList{u"--pager"_s, u"x"_s} << u"--from-file"_s;
    QTest::newRow("explain alone") << QStringList{u"--explain"_s, u"x"_s} << u"--from-file"_s;
    // The path and query are the same as in the accepted sogou replay below, so it is the host
    // that decides. The message names a host that would have been recognised.
    QTest::newRow("saved page of no engine's host")
        << QStringList{u"--from-file=p.html"_s, u"--address=http://a.example/web?query=x"_s} << u"www.so.com"_s;
    QTest::newRow("address alone") << QStringList{u"--address=https://www.so.com/s?q=x"_s, u"x"_s} << u"--from-file"_s;
}

// Covers the choice of engine and the options for a saved page. hostGiven records whether --host
// was used, which the host text alone could not show if the user typed the default.
void TestFindCommandLine::enginesAndReplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("hostGiven");
    QTest::addColumn<QString>("fromFile");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("pager");

    QTest::newRow("bing by default") << QStringList{u"x"_s} << u"bing"_s << false << QString() << QString() << false;
    // Adds one row per engine name, with the name as the row's label; the engine is expected back
    // unchanged.
    for (const QString& engine : {u"so"_s, u"sogou"_s, u"all"_s})
        QTest::addRow("%s", qPrintable(engine))
            << QStringList{u"--engine"_s, engine, u"x"_s} << engine << false << QString() << QString() << false;
    QTest::newRow("a host for every engine") << QStringList{u"-e"_s, u"all"_s, u"--host"_s, u"127.0.0.1:8443"_s, u"x"_s}
                                             << u"all"_s << true << QString() << QString() << false;
    // A saved page needs no words.
    QTest::newRow("replay") << QStringList{u"--from-file"_s, u"p.html"_s, u"--address"_s, u"https://www.so.com/s?q=x"_s,
                                           u"--engine"_s,    u"so"_s}
                            << u"so"_s << false << u"p.html"_s << u"https://www.so.com/s?q=x"_s << false;
    // Without --engine, the engine is the one whose host served the page.
    QTest::newRow("replay, pager") << QStringList{u"--from-file=p.html"_s,
                                                  u"--address=http://www.sogou.com/web?query=x"_s, u"--pager"_s}
                                   << u"sogou"_s << false << u"p.html"_s << u"http://www.sogou.com/web?query=x"_s
                                   << true;
    // No --engine is given, so bing has to be recognised from the address.
    QTest::newRow("replay, engine of another host of its domain")
        << QStringList{u"--from-file=p.html"_s, u"--address=https://www.bing.com/search?q=x"_s} << u"bing"_s << false
        << u"p.html"_s << u"https://www.bing.com/search?q=x"_s << false;
}

void TestFindCommandLine::enginesAndReplay()
{
    QFETCH(QStringList, arguments);
    FindCommandLine commandLine(u"search.example"_s);
    QCOMPARE(commandLine.parse(QStringList{u"kestrova-find"_s} + arguments), FindCommandLine::Result::Run);
    const FindOptions& options = commandLine.options();
    QTEST(options.engine, "engine");
    QTEST(options.hostGiven, "hostGiven");
    QTEST(options.fromFile, "fromFile");
    QTEST(options.address, "address");
    QTEST(options.pager, "pager");
}

// Runs every refused line and checks both the result and the wording. The full message is printed
// when the expected fragment is not in it.
void TestFindCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    FindCommandLine commandLine(u"search.example"_s);
    QCOMPARE(commandLine.parse(QStringList{u"kestrova-find"_s} + arguments), FindCommandLine::Result::UsageError);
    QVERIFY2(commandLine.errorText().contains(reason), qPrintable(commandLine.errorText()));
    // The message has to fit on one line, also in the row whose words contain a line break.
    QVERIFY(!commandLine.errorText().contains(u'\n'));
}

QTEST_GUILESS_MAIN(TestFindCommandLine)
#include "tst_findcommandline.moc"
