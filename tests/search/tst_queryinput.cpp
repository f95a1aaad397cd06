// What is typed into the query box: a blank query, the history of queries, and what the list area says
// while it shows no row.
#include "search/QueryInput.h"
#include "search/RunStatusText.h"
#include "search/SearchRun.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

// Checks three plain pieces of the query box without a window: the test for a blank query, the
// history of queries, and the text standing in for an empty list. Most tests pair a _data method,
// which lists inputs with the expected result, with a method Qt Test runs once per listed row.
// Each run builds its own QueryHistory or RunOutcome, so no state passes between rows or tests.
// The settings test alone touches the disk, inside a temporary folder.
class TestQueryInput : public QObject
{
    Q_OBJECT
private slots:
    void blankQueries_data();
    void blankQueries();
    void historyKeepsTheLatestOnce();
    void historyInTheSettings_data();
    void historyInTheSettings();
    void emptyListText_data();
    void emptyListText();
};

void TestQueryInput::blankQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("spaces") << u"   "_s << true;
    QTest::newRow("tab and newline") << u"\t\n"_s << true;
    QTest::newRow("ideographic space") << u"\u3000"_s << true;
    // Blanks around a word do not make the query blank.
    QTest::newRow("a word") << u" zip "_s << false;
    QTest::newRow("Chinese") << u"压缩"_s << false;
}

void TestQueryInput::blankQueries()
{
    QFETCH(QString, query);
    QFETCH(bool, blank);
    QCOMPARE(IsBlankQuery(query), blank);
    QueryHistory history;
    // The return value of add() must agree with IsBlankQuery(): a blank query is refused and
    // leaves the history empty.
    QCOMPARE(history.add(query), !blank);
    QCOMPARE(history.queries().isEmpty(), blank);
}

void TestQueryInput::historyKeepsTheLatestOnce()
{
    QueryHistory history;
    // Traced, newest first: zip; rar, zip; Zip, rar, zip; then the second zip moves to the front
    // instead of being listed twice.
    for (const QString& query : {u"zip"_s, u"rar"_s, u"Zip"_s, u"zip"_s})
        history.add(query);
    // Newest first, each once; letter case makes another query.
    QCOMPARE(history.queries(), (QStringList{u"zip"_s, u"Zip"_s, u"rar"_s}));
    for (int n = 0; n < 30; ++n)
        history.add(u"q%1"_s.arg(n));
    QCOMPARE(history.queries().size(), QueryHistory::limit);
    QCOMPARE(history.queries().first(), u"q29"_s);
    // From q29 down to q10 is 20 entries, so the limit drops the oldest, here q0 to q9 and the
    // three queries added before them.
    QCOMPARE(history.queries().last(), u"q10"_s);
    history.clear();
    QVERIFY(history.queries().isEmpty());
}

void TestQueryInput::historyInTheSettings_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("none") << QByteArray() << QStringList();
    QTest::newRow("one") << "[search]\nhistory=zip\n"_ba << QStringList{u"zip"_s};
    // An INI value with unquoted commas is read as a list, and the quotes keep the last item a
    // blank. Loading keeps the stored order, drops the second zip and skips the blank.
    QTest::newRow("several, one repeated and a blank")
        << "[search]\nhistory=zip, rar, zip, \" \"\n"_ba << QStringList{u"zip"_s, u"rar"_s};
    // A stored value that is not text gives an empty history.
    QTest::newRow("a number") << "[search]\nhistory=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"_ba << QStringList();
}

void TestQueryInput::historyInTheSettings()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, read);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Kestrova.conf"_s);
    {
        // The inner scope closes the file, so its bytes are on disk before QSettings reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    QueryHistory history;
    history.load(QSettings(path, QSettings::IniFormat));
    QCOMPARE(history.queries(), read);

    history.add(u"7-zip 下载"_s);
    {
        // Destroying the QSettings writes pending changes out, before the same path is opened
        // again.
        QSettings settings(path, QSettings::IniFormat);
        history.store(settings);
    }
    QueryHistory again;
    again.load(QSettings(path, QSettings::IniFormat));
    // The added query, with a space and Chinese letters, must survive the round trip and stand
    // ahead of what was loaded.
    QCOMPARE(again.queries(), QStringList{u"7-zip 下载"_s} + read);
}

void TestQueryInput::emptyListText_data()
{
    QTest::addColumn<bool>("ended");
    // Carried as an int and cast back to RunOutcome::Kind in emptyListText().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("expected");

    using Kind = RunOutcome::Kind;
    QTest::newRow("before any search") << false << int(Kind::Finished) << QString() << 0 << 0 << QString();
    QTest::newRow("during a run") << false << int(Kind::Finished) << QString() << 0 << 0 << QString();
    QTest::newRow("rows shown") << true << int(Kind::Finished) << u"查询完毕..."_s << 3 << 3 << QString();
    // A finished run adds no status line; the other endings below put theirs on a second line.
    QTest::newRow("nothing found") << true << int(Kind::Finished) << u"查询完毕..."_s << 0 << 0
                                   << u"没有找到下载页面"_s;
    QTest::newRow("a check") << true << int(Kind::Challenge) << u"搜索引擎要求验证"_s << 0 << 0
                             << u"没有找到下载页面\n搜索引擎要求验证"_s;
    QTest::newRow("an empty page") << true << int(Kind::EmptySkeleton) << u"搜索引擎没有返回结果页"_s << 0 << 0
                                   << u"没有找到下载页面\n搜索引擎没有返回结果页"_s;
    QTest::newRow("first page failed") << true << int(Kind::FirstPageFailed) << u"查询失败：连接超时"_s << 0 << 0
                                       << u"没有找到下载页面\n查询失败：连接超时"_s;
    QTest::newRow("filter hides all") << true << int(Kind::Finished) << u"查询完毕..."_s << 7 << 0
                                      << u"没有与“7-zip 旧版”相符的行（共找到 7 行）"_s;
    // Rows found but none shown give the filter's text even before the run has ended.
    QTest::newRow("filter hides all during a run")
        << false << int(Kind::Finished) << QString() << 2 << 0 << u"没有与“7-zip 旧版”相符的行（共找到 2 行）"_s;
}

void TestQueryInput::emptyListText()
{
    QFETCH(bool, ended);
    QFETCH(int, kind);
    QFETCH(QString, status);
    QFETCH(int, rows);
    QFETCH(int, shown);
    QFETCH(QString, expected);
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind(kind);
    outcome.status = status;
    // The same filter text goes with every row, so it matters only when rows exist and none is
    // shown. Its extra blanks must be gone from the quoted words.
    QCOMPARE(EmptyListText(ended, outcome, rows, shown, u"  7-zip   旧版 "_s), expected);
}

QTEST_GUILESS_MAIN(TestQueryInput)
#include "tst_queryinput.moc"
