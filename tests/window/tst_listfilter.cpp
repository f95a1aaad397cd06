// The filter box above the result list, typed into as a user types: what the list shows, what it says it
// shows, and that opening and copying act on the rows shown and selected.
#include "WindowTestKit.h"

#include "search/EncodeQuery.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "window/Unit1.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

namespace {

const QList<test::FakeLink> pageLinks{
    {u"https://soft.example.cn/soft/1201.htm"_s, u"Kestrova 下载 - 软件园"_s},
    {u"https://down.example.com/soft/88.htm"_s, u"Kestrova 1.0 免费下载"_s},
    {u"https://soft.example.cn/soft/1388.htm"_s, u"Kestrova 0.9 旧版下载"_s},
    {u"https://www.example.net/soft/winrar.htm"_s, u"WinRAR 中文版 下载"_s},
    {u"https://7zip.example.org/soft/7z.htm"_s, u"7-Zip 压缩软件"_s},
};

struct Window
{
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    test::FakeBrowser* browser = new test::FakeBrowser;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::unique_ptr<Desktop>(desktop)};
    QListView* list = control<QListView>(form, "ListBox_Title");
    QLineEdit* filterBox = control<QLineEdit>(form, "Edit_Filter");
    QLabel* count = control<QLabel>(form, "Label_FilterCount");
    QAbstractItemModelTester shownTester{list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    Window()
    {
        form.setSearchHost(u"search.test"_s);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    // A search whose first page holds `links`, walked.
    void searchPage(const QList<test::FakeLink>& links)
    {
        browser->setPage(SearchAddress(u"search.test"_s, u"kestrova"_s), links);
        form.session().startSearch(u"kestrova"_s);
        browser->finishNavigation();
    }
    // Types into the filter box, a key at a time, after emptying it; Chinese comes as an input method
    // commits it, a character at a time.
    void type(const QString& text)
    {
        filterBox->setFocus();
        filterBox->selectAll();
        QTest::keyClick(filterBox, Qt::Key_Backspace);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(filterBox, char(c.unicode()));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(c);
                QApplication::sendEvent(filterBox, &commit);
            }
        }
        QCOMPARE(filterBox->text(), text);
    }
    QStringList shown() const
    {
        QStringList addresses;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            addresses.append(list->model()->index(row, 0).data(ResultList::AddressRole).toString());
        return addresses;
    }
    void select(const QList<int>& rows)
    {
        list->selectionModel()->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    }
};

QStringList addressesOf(const QList<int>& rows)
{
    QStringList addresses;
    for (int row : rows)
        addresses.append(pageLinks.at(row).href);
    return addresses;
}

} // namespace

class TestListFilter : public QObject
{
    Q_OBJECT
private slots:
    void typedTexts_data();
    void typedTexts();
    void clearingShowsEveryRowInOrder();
    void actionsActOnShownRows_data();
    void actionsActOnShownRows();
    void selectionStaysWhileShown();
    void rowsArriveWhileFiltered();
    void rowTooltip();
};

void TestListFilter::typedTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("Chinese") << u"下载"_s << QList<int>{0, 1, 2, 3};
    QTest::newRow("mixed case") << u"WinRar"_s << QList<int>{3};
    QTest::newRow("two words") << u"kestrova 旧版"_s << QList<int>{2};
    QTest::newRow("address fragment") << u"example.cn"_s << QList<int>{0, 2};
    QTest::newRow("nothing matches") << u"zzz"_s << QList<int>{};
}

void TestListFilter::typedTexts()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, shown);

    Window window;
    window.searchPage(pageLinks);
    const QString tally = window.form.session().status().tally();
    QCOMPARE(tally, u"共[5个资源]"_s);
    const QString description = window.list->accessibleDescription();
    QVERIFY(!window.count->isVisible());

    window.type(typed);
    QCOMPARE(window.shown(), addressesOf(shown));
    const QString says = u"显示 %1 / 5"_s.arg(shown.size());
    QVERIFY(window.count->isVisible());
    QCOMPARE(window.count->text(), says);
    QVERIFY2(window.list->accessibleDescription().startsWith(says), qPrintable(window.list->accessibleDescription()));
    // The tally counts every row found, whatever is shown.
    QCOMPARE(window.form.session().status().tally(), tally);
    QCOMPARE(control<QLabel>(window.form, "StatusBar1Panel1")->text(), tally);

    // Emptied, the list is whole again and says nothing more.
    window.type({});
    QCOMPARE(window.shown(), addressesOf({0, 1, 2, 3, 4}));
    QVERIFY(!window.count->isVisible());
    QCOMPARE(window.list->accessibleDescription(), description);
}

void TestListFilter::clearingShowsEveryRowInOrder()
{
    Window window;
    window.searchPage(pageLinks);
    window.type(u"example"_s);
    window.type(u"kestrova"_s);
    // The box's own clear button, as a mouse user empties it.
    window.filterBox->clear();
    QCOMPARE(window.shown(), addressesOf({0, 1, 2, 3, 4}));
    QCOMPARE(window.list->model()->index(4, 0).data().toString(),
             u"7-Zip 压缩软件<|>https://7zip.example.org/soft/7z.htm"_s);
}

void TestListFilter::actionsActOnShownRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+C") << u"ctrl+c"_s;
    QTest::newRow("复制地址") << u"copy"_s;
    QTest::newRow("double-click") << u"double-click"_s;
    QTest::newRow("打开") << u"open"_s;
}

void TestListFilter::actionsActOnShownRows()
{
    QFETCH(QString, how);

    Window window;
    window.searchPage(pageLinks);
    window.type(u"example.cn"_s); // shows list rows 0 and 2
    QCOMPARE(window.shown(), addressesOf({0, 2}));
    QGuiApplication::clipboard()->clear();

    if (how == u"ctrl+c" || how == u"copy") {
        // Every shown row selected from the keyboard, then copied.
        window.list->setFocus();
        QTest::keyClick(window.list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window.list->selectionModel()->selectedRows().size(), 2);
        if (how == u"ctrl+c")
            QTest::keyClick(window.list, Qt::Key_C, Qt::ControlModifier);
        else
            control<QAction>(window.form, "MenuItem_CopyAddress")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), addressesOf({0, 2}).join(u'\n'));
        return;
    }
    // The second row shown is list row 2.
    window.select({1});
    window.list->setCurrentIndex(window.list->model()->index(1, 0));
    if (how == u"double-click") {
        const QRect cell = window.list->visualRect(window.list->model()->index(1, 0));
        QTest::mouseDClick(window.list->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        control<QAction>(window.form, "MenuItem_Open")->trigger();
    }
    QCOMPARE(window.desktop->opened, QList<QUrl>{QUrl(pageLinks.at(2).href)});
}

void TestListFilter::selectionStaysWhileShown()
{
    Window window;
    window.searchPage(pageLinks);
    window.select({0, 2, 4});
    window.list->selectionModel()->setCurrentIndex(window.list->model()->index(2, 0), QItemSelectionModel::NoUpdate);

    // Narrowed to rows 0 to 3, then to rows 1 and 2: of the selection only row 2 is still shown, and it stays
    // selected and current.
    window.type(u"下载"_s);
    QCOMPARE(window.shown(), addressesOf({0, 1, 2, 3}));
    window.type(u"kestrova 88"_s);
    QCOMPARE(window.shown(), addressesOf({1, 2}));
    QCOMPARE(window.list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(window.list->selectionModel()->selectedRows().first().data(ResultList::AddressRole).toString(),
             pageLinks.at(2).href);
    QCOMPARE(window.list->currentIndex().data(ResultList::AddressRole).toString(), pageLinks.at(2).href);

    // Cleared: the row still selected is where it always was; the rows hidden meanwhile come back unselected.
    window.filterBox->clear();
    QCOMPARE(window.list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(window.list->selectionModel()->selectedRows().first().row(), 2);
}

void TestListFilter::rowsArriveWhileFiltered()
{
    Window window;
    window.type(u"下载"_s);
    QCOMPARE(window.count->text(), u"显示 0 / 0"_s);
    // The page is walked a link at a time, the event loop running after each: the list follows at once, the
    // count as soon as the rows stop pouring in.
    window.searchPage(pageLinks);
    QCOMPARE(window.shown(), addressesOf({0, 1, 2, 3}));
    QTRY_COMPARE(window.count->text(), u"显示 4 / 5"_s);
    QVERIFY(window.list->accessibleDescription().startsWith(u"显示 4 / 5"_s));
    QCOMPARE(window.form.session().status().tally(), u"共[5个资源]"_s);
    // Every shown row has its place in the view.
    for (int row = 0; row < window.list->model()->rowCount(); ++row)
        QVERIFY(window.list->visualRect(window.list->model()->index(row, 0)).isValid());
    // A new search keeps the words and filters its rows from the start.
    window.searchPage(pageLinks.mid(3));
    QCOMPARE(window.shown(), addressesOf({3}));
    QTRY_COMPARE(window.count->text(), u"显示 1 / 2"_s);
}

void TestListFilter::rowTooltip()
{
    Window window;
    window.searchPage(pageLinks);
    window.type(u"7-zip"_s);
    QCOMPARE(window.list->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
             u"网站：7zip.example.org\n地址：https://7zip.example.org/soft/7z.htm"_s);
}

QTEST_MAIN(TestListFilter)
#include "tst_listfilter.moc"
