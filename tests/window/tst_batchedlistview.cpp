// The result list's view under rows that come one by one with the event loop running between them: few
// layouts, and every row in its place whenever anything asks for it.
#include "search/ResultFilter.h"
#include "search/ResultList.h"
#include "search/UniqueLineList.h"
#include "window/BatchedListView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

class CountingView : public BatchedListView
{
public:
    int layouts = 0;
    void doItemsLayout() override
    {
        ++layouts;
        BatchedListView::doItemsLayout();
    }
};

struct Fixture
{
    UniqueLineList lines;
    QAbstractItemModelTester tester{&lines, QAbstractItemModelTester::FailureReportingMode::QtTest};
    CountingView view;
    // The view's clock, in milliseconds: it stands still unless the test moves it.
    qint64 now = 0;

    explicit Fixture(int interval)
    {
        view.setClock([this] { return now; });
        view.setUniformItemSizes(true);
        view.setLayoutInterval(interval);
        view.setModel(&lines);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }

    // Rows as a walk adds them: one at a time, the event loop running after each.
    void pour(int count)
    {
        const int first = lines.count();
        for (int n = first; n < first + count; ++n) {
            lines.append(u"row %1"_s.arg(n));
            QCoreApplication::processEvents();
        }
    }

    // Every row of the model has a place of its own, each under the one before.
    bool everyRowPlaced()
    {
        QRect previous;
        for (int row = 0; row < lines.count(); ++row) {
            const QRect place = view.visualRect(lines.index(row));
            if (!place.isValid() || (row > 0 && place.top() <= previous.top()))
                return false;
            previous = place;
        }
        return true;
    }
};

} // namespace

class TestBatchedListView : public QObject
{
    Q_OBJECT
private slots:
    void burstIsLaidOutTogether();
    void burstThroughAFilterIsLaidOutTogether();
    void heldRowsCome_data();
    void heldRowsCome();
    void loneRowIsLaidOutAtOnce();
    void newListDropsHeldRows();
    void changedRowsWaitForTheirLayout();
};

void TestBatchedListView::burstIsLaidOutTogether()
{
    Fixture fixture(10'000);
    fixture.pour(1);
    const int before = fixture.view.layouts;
    fixture.pour(300);
    // The first row of the burst may still take a layout; the others wait for the period to end.
    QVERIFY2(fixture.view.layouts - before <= 2, qPrintable(QString::number(fixture.view.layouts - before)));
    QVERIFY(fixture.view.holdsRows());
}

void TestBatchedListView::burstThroughAFilterIsLaidOutTogether()
{
    // The result list's view shows the rows through the filter box's filter: rows that pass it come as a
    // burst too, while the others never reach the view.
    ResultList results;
    ResultFilter filter;
    filter.setSourceModel(&results);
    filter.setFilterText(u"keep"_s);
    QAbstractItemModelTester tester{&filter, QAbstractItemModelTester::FailureReportingMode::QtTest};
    CountingView view;
    qint64 now = 0;
    view.setClock([&now] { return now; });
    view.setUniformItemSizes(true);
    view.setLayoutInterval(10'000);
    view.setModel(&filter);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto pour = [&](int count) {
        for (int n = results.count(), end = n + count; n < end; ++n) {
            results.append(
                {n % 2 ? u"keep %1"_s.arg(n) : u"drop %1"_s.arg(n), u"https://a.example/soft/%1.htm"_s.arg(n)});
            QCoreApplication::processEvents();
        }
    };
    pour(2);
    const int before = view.layouts;
    pour(600);
    QVERIFY2(view.layouts - before <= 2, qPrintable(QString::number(view.layouts - before)));
    QVERIFY(view.holdsRows());
    QCOMPARE(filter.rowCount(), 301);
    // Asked for, the last row has its place under the others.
    const QRect last = view.visualRect(filter.index(300, 0));
    QVERIFY(last.isValid());
    QVERIFY(last.top() > view.visualRect(filter.index(299, 0)).top());
}

void TestBatchedListView::heldRowsCome_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the period ends") << u"period"_s;
    QTest::newRow("a row's place is asked for") << u"place"_s;
    QTest::newRow("scrolled to") << u"scroll"_s;
    QTest::newRow("a click on the list") << u"click"_s;
    QTest::newRow("a key on the list") << u"key"_s;
    QTest::newRow("a row is removed") << u"remove"_s;
}

void TestBatchedListView::heldRowsCome()
{
    QFETCH(QString, how);
    Fixture fixture(30);
    fixture.pour(40);
    QVERIFY(fixture.view.holdsRows());
    const QModelIndex last = fixture.lines.index(fixture.lines.count() - 1);
    if (how == u"period") {
        fixture.now += 29;
        fixture.view.releaseIfDue();
        QVERIFY(fixture.view.holdsRows());
        fixture.now += 1;
        fixture.view.releaseIfDue();
        QVERIFY(!fixture.view.holdsRows());
        QCoreApplication::processEvents();
    } else if (how == u"place") {
        QVERIFY(fixture.view.visualRect(last).isValid());
    } else if (how == u"scroll") {
        fixture.view.scrollTo(last);
        QVERIFY(fixture.view.viewport()->rect().intersects(fixture.view.visualRect(last)));
    } else if (how == u"click") {
        QTest::mouseClick(fixture.view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    } else if (how == u"key") {
        // Making a row current scrolls to it, which lays out what was held: more rows are poured after.
        fixture.view.setFocus();
        fixture.view.setCurrentIndex(fixture.lines.index(0));
        fixture.pour(5);
        QVERIFY(fixture.view.holdsRows());
        QTest::keyClick(&fixture.view, Qt::Key_End);
        QCOMPARE(fixture.view.currentIndex(), fixture.lines.index(fixture.lines.count() - 1));
    } else {
        fixture.lines.removeFirst();
    }
    QVERIFY(!fixture.view.holdsRows());
    QVERIFY(fixture.everyRowPlaced());
    // The list shows what it held: the model's last row lies below the one before it, in reach of the scroll bar.
    fixture.view.scrollToBottom();
    const QModelIndex now = fixture.lines.index(fixture.lines.count() - 1);
    QVERIFY(fixture.view.viewport()->rect().intersects(fixture.view.visualRect(now)));
    QCOMPARE(fixture.view.indexAt(fixture.view.visualRect(now).center()), now);
}

void TestBatchedListView::loneRowIsLaidOutAtOnce()
{
    // A row that comes a while after the last layout is shown as soon as the event loop runs.
    Fixture fixture(20);
    fixture.pour(3);
    fixture.now += 20;
    fixture.view.releaseIfDue();
    QCoreApplication::processEvents();
    fixture.now += 100;
    const int before = fixture.view.layouts;
    fixture.pour(1);
    QVERIFY(!fixture.view.holdsRows());
    QCOMPARE(fixture.view.layouts, before + 1);
}

void TestBatchedListView::newListDropsHeldRows()
{
    Fixture fixture(10'000);
    fixture.pour(50);
    QVERIFY(fixture.view.holdsRows());
    fixture.lines.clear();
    QVERIFY(!fixture.view.holdsRows());
    fixture.pour(5);
    QVERIFY(fixture.everyRowPlaced());
    QCOMPARE(fixture.view.indexAt(fixture.view.visualRect(fixture.lines.index(4)).center()), fixture.lines.index(4));
}

void TestBatchedListView::changedRowsWaitForTheirLayout()
{
    // The engine links each result twice and the second link retitles the row: a changed row that is held,
    // or waits for a layout already due, takes no layout of its own.
    Fixture fixture(30);
    fixture.pour(1);
    fixture.pour(200);
    QVERIFY(fixture.view.holdsRows());
    const int before = fixture.view.layouts;
    for (int row = 1; row < fixture.lines.count(); ++row)
        fixture.lines.replaceLine(row, u"title %1"_s.arg(row));
    QCOMPARE(fixture.view.layouts, before);
    QVERIFY(fixture.view.holdsRows());

    // Once laid out, a change is the list view's own business again: the row shows it where it stood.
    fixture.now += 30;
    fixture.view.releaseIfDue();
    QCoreApplication::processEvents();
    QVERIFY(!fixture.view.holdsRows());
    // (Not row 0: with uniform sizes, Qt measures every row by the first and lays all out again for it.)
    const QRect place = fixture.view.visualRect(fixture.lines.index(5));
    fixture.lines.replaceLine(5, u"a longer title for a row"_s);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.view.visualRect(fixture.lines.index(5)), place);
    QCOMPARE(fixture.lines.index(200).data().toString(), u"title 200"_s);
    QVERIFY(fixture.everyRowPlaced());
}

QTEST_MAIN(TestBatchedListView)
#include "tst_batchedlistview.moc"
