// The result list narrowed by typed words: which rows are shown, in which order, and that rows arriving or
// retitled while a filter is set are shown or hidden as they come, every change told to the view correctly.
#include "search/ResultFilter.h"
#include "search/ResultList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

const QList<ResultRow> fixedRows{
    {u"Kestrova 下载 - 软件园"_s, u"https://soft.example.cn/soft/1201.htm"_s, 1},
    {u"Kestrova 1.0 免费下载"_s, u"https://down.example.com/soft/88.htm"_s, 1},
    {u"Kestrova 0.9 旧版下载"_s, u"https://soft.example.cn/soft/1388.htm"_s, 2},
    {u"WinRAR 中文版\n下载"_s, u"https://www.example.net/soft/winrar.htm"_s, 2},
    {u"7-Zip 压缩软件"_s, u"https://7zip.example.org/soft/7z.htm"_s, 3},
};

// The rows a filter must show, found the plain way.
QList<int> expectedRows(const ResultList& results, const QStringList& words)
{
    QList<int> rows;
    for (int row = 0; row < results.count(); ++row) {
        const ResultRow& r = results.at(row);
        if (std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
                return r.text.contains(word, Qt::CaseInsensitive) || r.address.contains(word, Qt::CaseInsensitive);
            }))
            rows.append(row);
    }
    return rows;
}

// What the view sees: each shown row's address, through the filter.
QStringList shownAddresses(const ResultFilter& filter)
{
    QStringList addresses;
    for (int row = 0; row < filter.rowCount(); ++row)
        addresses.append(filter.index(row, 0).data(ResultList::AddressRole).toString());
    return addresses;
}

QStringList addressesOf(const ResultList& results, const QList<int>& rows)
{
    QStringList addresses;
    for (int row : rows)
        addresses.append(results.at(row).address);
    return addresses;
}

struct Filtered
{
    ResultList results;
    ResultFilter filter;
    QAbstractItemModelTester resultsTester{&results, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester filterTester{&filter, QAbstractItemModelTester::FailureReportingMode::QtTest};

    explicit Filtered(const QList<ResultRow>& rows = fixedRows)
    {
        filter.setSourceModel(&results);
        for (const ResultRow& row : rows)
            results.append(row);
    }
};

} // namespace

class TestResultFilter : public QObject
{
    Q_OBJECT
private slots:
    void typedTexts_data();
    void typedTexts();
    void typingOnAndBack();
    void rowsArriveWhileFiltered();
    void retitleShowsOrHides();
    void newSearchWhileFiltered();
    void onlyAResultListIsTaken();
};

void TestResultFilter::typedTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("nothing") << QString() << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("blanks only") << u"   "_s << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("Chinese") << u"下载"_s << QList<int>{0, 1, 2, 3};
    QTest::newRow("Chinese inside a word") << u"软件"_s << QList<int>{0, 4};
    QTest::newRow("lower case") << u"kestrova"_s << QList<int>{0, 1, 2};
    QTest::newRow("mixed case") << u"wInRaR"_s << QList<int>{3};
    QTest::newRow("upper case, text or address") << u"ZIP"_s << QList<int>{4};
    QTest::newRow("two words") << u"KESTROVA 旧版"_s << QList<int>{2};
    QTest::newRow("two words, other order") << u"免费 kestrova"_s << QList<int>{1};
    QTest::newRow("two words, ideographic space") << u"kestrova\u3000旧版"_s << QList<int>{2};
    QTest::newRow("blanks around") << u"  kestrova   下载  "_s << QList<int>{0, 1, 2};
    QTest::newRow("each character a word") << u"下 载"_s << QList<int>{0, 1, 2, 3};
    QTest::newRow("address fragment") << u"example.cn"_s << QList<int>{0, 2};
    QTest::newRow("address path") << u"soft/88"_s << QList<int>{1};
    QTest::newRow("text word across a line break") << u"中文版 下载"_s << QList<int>{3};
    QTest::newRow("words of two rows") << u"下载 7-zip"_s << QList<int>{};
    QTest::newRow("nothing matches") << u"zzz"_s << QList<int>{};
    QTest::newRow("the delimiter is no part of a row") << u"<|>"_s << QList<int>{};
}

void TestResultFilter::typedTexts()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, shown);

    Filtered f;
    f.filter.setFilterText(typed);
    QCOMPARE(f.filter.shownRows(), shown);
    QCOMPARE(f.filter.rowCount(), shown.size());
    QCOMPARE(f.filter.totalCount(), fixedRows.size());
    QCOMPARE(shownAddresses(f.filter), addressesOf(f.results, shown));
    QCOMPARE(f.filter.isFiltering(), !typed.trimmed().isEmpty());
    // Each shown row maps to its list row and back; a hidden one maps to nothing.
    for (int row = 0; row < f.results.count(); ++row) {
        const QModelIndex shownIndex = f.filter.mapFromSource(f.results.index(row, 0));
        QCOMPARE(shownIndex.isValid(), shown.contains(row));
        if (shownIndex.isValid()) {
            QCOMPARE(shownIndex.row(), shown.indexOf(row));
            QCOMPARE(f.filter.mapToSource(shownIndex).row(), row);
        }
    }
}

void TestResultFilter::typingOnAndBack()
{
    Filtered f;
    QSignalSpy resets(&f.filter, &QAbstractItemModel::modelReset);
    // Typed a key at a time, then taken back a key at a time: each step shows what a fresh filter shows.
    const QString typed = u"kestrova 下载 -"_s;
    QStringList steps;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        steps.append(typed.left(n));
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        steps.append(typed.left(n));
    for (const QString& step : std::as_const(steps)) {
        f.filter.setFilterText(step);
        QCOMPARE(f.filter.shownRows(), expectedRows(f.results, step.simplified().split(u' ', Qt::SkipEmptyParts)));
    }
    // Cleared: every row, in its order.
    QCOMPARE(shownAddresses(f.filter), addressesOf(f.results, {0, 1, 2, 3, 4}));
    QVERIFY(!f.filter.isFiltering());

    // A key that changes the words but not the rows leaves the view alone.
    f.filter.setFilterText(u"kestrova"_s);
    const qsizetype before = resets.count();
    f.filter.setFilterText(u"kestrov"_s);
    f.filter.setFilterText(u"kestrova "_s);
    QCOMPARE(resets.count(), before);
}

void TestResultFilter::rowsArriveWhileFiltered()
{
    Filtered f;
    f.filter.setFilterText(u"kestrova"_s);
    QSignalSpy inserted(&f.filter, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&f.filter, &QAbstractItemModel::modelReset);

    f.results.append({u"Other 下载"_s, u"https://other.example/soft/1.htm"_s, 4});
    f.results.append({u"Kestrova 2.0"_s, u"https://new.example/soft/2.htm"_s, 4});
    f.results.append({u"by address"_s, u"https://kestrova.example/soft/3.htm"_s, 4});
    // Only the matching rows come, each at the end as it arrives, never by a reset.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QCOMPARE(inserted.at(1).at(1).toInt(), 4);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 1, 2, 6, 7}));
    QCOMPARE(f.filter.totalCount(), 8);

    // Cleared, the rows that came meanwhile are there too, in the list's order.
    f.filter.setFilterText({});
    QCOMPARE(shownAddresses(f.filter), addressesOf(f.results, {0, 1, 2, 3, 4, 5, 6, 7}));
    // And without a filter rows pass straight through.
    f.results.append({u"x"_s, u"https://x.example/soft/9.htm"_s, 5});
    QCOMPARE(f.filter.rowCount(), 9);
    QCOMPARE(f.filter.index(8, 0).data(ResultList::AddressRole).toString(), u"https://x.example/soft/9.htm"_s);
}

void TestResultFilter::retitleShowsOrHides()
{
    Filtered f;
    f.filter.setFilterText(u"下载"_s);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 1, 2, 3}));
    QSignalSpy changed(&f.filter, &QAbstractItemModel::dataChanged);

    // A row listed under the site's name, then titled by its heading link, as the engine's pages give it.
    f.results.append({u"site.example › soft"_s, u"https://site.example/soft/5.htm"_s, 4});
    QCOMPARE(f.filter.rowCount(), 4);
    f.results.retitle(5, u"Site 下载"_s);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 1, 2, 3, 5}));
    // A shown row retitled away from the words goes; one still matching is repainted in place.
    f.results.retitle(1, u"Kestrova 1.0"_s);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 2, 3, 5}));
    f.results.retitle(2, u"Kestrova 0.9 下载"_s);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 2, 3, 5}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(f.filter.index(1, 0).data(ResultList::TextRole).toString(), u"Kestrova 0.9 下载"_s);
    // A hidden row that comes back lands between its neighbours.
    f.results.retitle(1, u"Kestrova 1.0 下载"_s);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 1, 2, 3, 5}));
}

void TestResultFilter::newSearchWhileFiltered()
{
    Filtered f;
    f.filter.setFilterText(u"kestrova"_s);
    f.results.clear();
    QCOMPARE(f.filter.rowCount(), 0);
    QCOMPARE(f.filter.totalCount(), 0);
    QVERIFY(f.filter.isFiltering());
    for (const ResultRow& row : fixedRows)
        f.results.append(row);
    QCOMPARE(f.filter.shownRows(), (QList<int>{0, 1, 2}));
}

void TestResultFilter::onlyAResultListIsTaken()
{
    ResultFilter filter;
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringListModel other(QStringList{u"a"_s});
    filter.setSourceModel(&other);
    QCOMPARE(filter.sourceModel(), nullptr);
    QCOMPARE(filter.rowCount(), 0);
    filter.setFilterText(u"a"_s);
    QCOMPARE(filter.rowCount(), 0);

    // A list that goes leaves the filter empty, not dangling.
    auto results = std::make_unique<ResultList>();
    results->append(fixedRows.first());
    filter.setSourceModel(results.get());
    filter.setFilterText({});
    QCOMPARE(filter.rowCount(), 1);
    results.reset();
    QCOMPARE(filter.rowCount(), 0);
}

QTEST_MAIN(TestResultFilter)
#include "tst_resultfilter.moc"
