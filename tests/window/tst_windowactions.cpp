// Opening results, the link-outs and the small actions of the window, with a desktop that records what
// would be opened or shown and a scripted browser.
#include "WindowTestKit.h"

#include "search/EncodeQuery.h"
#include "search/PageTimer.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "search/UniqueLineList.h"
#include "window/BuildValues.h"
#include "window/Unit1.h"
#include "window/UrlOpener.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

namespace {

// The link-out cases append this to "qq=tamsolo" with nothing between, and linkOuts also checks
// the joined text as a literal, so a new version number has to be changed in both places.
const QString Version = u"1.0.20130324"_s;

// The fixture each test builds afresh. `desktop` and `browser` are plain pointers to objects that
// `form` receives through unique_ptr: they are for looking and scripting, must not be deleted
// here, and are of no use once `form` is gone.
struct Window
{
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    test::FakeBrowser* browser = new test::FakeBrowser;
    // Members are initialised in the order they are declared, so both pointers must stay above
    // `form`; moved below it, the form would be built from pointers not yet set.
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::unique_ptr<Desktop>(desktop)};

    // The searches go to this host, so the addresses a test scripts or expects have to name
    // search.test as well.
    Window() { form.setSearchHost(u"search.test"_s); }
    ResultList& results() { return *form.findChild<ResultList*>(u"ListBox_TitleLines"_s); }
    UniqueLineList& queue() { return *form.findChild<UniqueLineList*>(u"ListBox_LinkLines"_s); }
    QListView* list(const char* name) { return control<QListView>(form, name); }
    // A search for `query` whose first result page holds `links`, loaded.
    void searchPage(const QString& query, const QList<test::FakeLink>& links)
    {
        // The page is filed under the very address SearchAddress gives for the host and query. A
        // different host or spelling here would leave the links out of the load that follows.
        browser->setPage(SearchAddress(u"search.test"_s, query), links);
        // The run is started at the session, past the query box and the search button. Tests about
        // those two type and click instead.
        form.session().startSearch(query);
        // The fake browser does not finish a load by itself: the test decides when, and can look
        // at the window while the load is still pending.
        browser->finishNavigation();
    }
    QComboBox* queryBox() { return control<QComboBox>(form, "ComboBox_Search"); }
    QPushButton* searchButton() { return control<QPushButton>(form, "Button_Search1"); }
    void showActive()
    {
        // A failed QVERIFY returns from this helper alone: the test is marked as failed, yet the
        // caller goes on with its next line. Tests that send keys or depend on focus call this
        // first, since focus needs an active window.
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};

void selectRow(QListView* view, int row)
{
    // Works on the selection model without a mouse event. It replaces the selection but leaves the
    // current index as it was, so a test that needs a current row has to set that too.
    view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

// Callers select the row with selectRow first, and then double click the centre of the same row.
void doubleClickRow(QListView* view, int row)
{
    // The list boxes lie hidden or on a page the test does not show: the double click goes to the viewport.
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Every test builds its own Window, so lists, records and queue start empty each time. The
// clipboard belongs to the whole process and does carry over from one test to the next.
class TestWindowActions : public QObject
{
    Q_OBJECT
private slots:
    void openResult_data();
    void openResult();
    void openerFailureIsSaid_data();
    void openerFailureIsSaid();
    void doubleClickWithNothingSelected_data();
    void doubleClickWithNothingSelected();
    void copyAddresses_data();
    void copyAddresses();
    void resultMenu();
    void openTakesEverySelectedRow();
    void rowMenuFromTheKeyboard_data();
    void rowMenuFromTheKeyboard();
    void rowOpensWhatItShows_data();
    void rowOpensWhatItShows();
    void retitledRowKeepsItsSelection();
    void failureReasonInTooltip();
    void queueDoubleClickLoadsPage();
    void queueNavigationErrorIsReported();
    void linkOuts_data();
    void linkOuts();
    void upgradeShowsMessageThenOpensPromotion();
    void upgradePromotionOpensHoweverBoxCloses_data();
    void upgradePromotionOpensHoweverBoxCloses();
    void exitButtonClosesWindow();
    void enterInQueryBoxStartsSearch();
    void enterBeforeQueryBoxHadFocusDoesNothing();
    void typingReenablesSearchDuringRun();
    void doubleClickEmptiesQueryBox();
    void searchThatCannotStart();
};

// A line is link text, the delimiter "<|>" and an address. Where the delimiter occurs more than
// once, the cases expect the address after the last one, and only http and https addresses with a
// host are accepted.
void TestWindowActions::openResult_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("opened"); // empty: nothing is opened

    QTest::newRow("entry") << u"Foo 软件下载<|>https://soft.example/soft/12.htm"_s
                           << u"https://soft.example/soft/12.htm"_s;
    QTest::newRow("empty link text") << u"<|>http://soft.example/soft/1.html"_s << u"http://soft.example/soft/1.html"_s;
    QTest::newRow("link text holds the delimiter")
        << u"Click<|>file:///etc/passwd<|>https://soft.example/soft/2.htm"_s << u"https://soft.example/soft/2.htm"_s;
    QTest::newRow("link text holds a web address")
        << u"x<|>https://elsewhere.example/<|>https://soft.example/soft/3.htm"_s
        << u"https://soft.example/soft/3.htm"_s;
    // "|>" without its "<" is no delimiter, so the address is kept whole and not cut down to
    // "b.htm".
    QTest::newRow("address keeps its own |>")
        << u"t<|>https://soft.example/soft/a|>b.htm"_s << u"https://soft.example/soft/a|>b.htm"_s;
    // Scheme names do not depend on case, so this one is accepted and comes out in lower case,
    // while the capitals of the path stay, since they may matter to the server.
    QTest::newRow("scheme in capitals") << u"t<|>HTTPS://soft.example/SOFT/A.HTM"_s
                                        << u"https://soft.example/SOFT/A.HTM"_s;
    // From here on the lines are refused, though several have the /soft/ and .htm of the accepted
    // ones: what counts is scheme and host, not how the path looks.
    QTest::newRow("javascript") << u"t<|>javascript:alert(1)//soft/.htm"_s << QString();
    QTest::newRow("file") << u"t<|>file:///home/soft/a.htm"_s << QString();
    QTest::newRow("relative") << u"t<|>/soft/a.htm"_s << QString();
    QTest::newRow("no host") << u"t<|>http:///soft/a.htm"_s << QString();
    // A good web address is still no entry when the delimiter is missing.
    QTest::newRow("no delimiter") << u"https://soft.example/soft/4.htm"_s << QString();
}

void TestWindowActions::openResult()
{
    QFETCH(QString, entry);
    QFETCH(QString, opened);

    Window window;
    // A good line in row 0 goes first. Should the wrong row be opened, first.example turns up in
    // the record, and for a refused entry the count must stay at 1.
    test::appendEntry(window.results(), u"First<|>https://first.example/soft/0.htm"_s);
    test::appendEntry(window.results(), entry);
    // For a refused entry there is no row 1. The selection is then cleared with nothing put in its
    // place, and the double click must open nothing.
    selectRow(window.list("ListBox_Title"), 1);
    doubleClickRow(window.list("ListBox_Title"), 1);

    // An empty `opened` has to become an empty list. A list holding one empty QUrl would have size
    // 1 and never equal a record of nothing opened.
    const QList<QUrl> expected = opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)};
    QCOMPARE(window.desktop->opened, expected);
    QVERIFY(window.desktop->errors.isEmpty());
    // The list holds web addresses alone: a row of any other is never there to be opened.
    QCOMPARE(window.results().count(), opened.isEmpty() ? 1 : 2);
}

// The three outcomes: the opener ends well, the opener runs and reports an error, and the address
// is refused for its length before the opener is started. In the last case `body` plays no part.
void TestWindowActions::openerFailureIsSaid_data()
{
    QTest::addColumn<int>("length");      // of the address
    QTest::addColumn<QByteArray>("body"); // how the stand-in opener ends
    QTest::addColumn<QString>("reason");  // empty: opened, nothing said
    QTest::newRow("opened") << 60 << "exit 0"_ba << QString();
    QTest::newRow("the opener fails") << 60 << "exit 4"_ba << u"默认浏览器没有打开这个地址（xdg-open 退出状态 4）"_s;
    // 1024 * 1024 is 1048576, the count the message has to give.
    QTest::newRow("a megabyte") << 1024 * 1024 << "exit 0"_ba << u"地址太长（1048576 个字符），无法交给桌面打开"_s;
}

// A double click on an address the desktop cannot be handed says so, with the reason, and opens nothing
// cut short.
void TestWindowActions::openerFailureIsSaid()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the opener there is the system's own, not a program of the desktop's");
#endif
    QFETCH(int, length);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    const QString opener = folder.filePath(u"xdg-open"_s);
    {
        // The block closes the script before it is used: its text must have reached the disk, and
        // a system may refuse to run a program that is still open for writing.
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.got\"\n" + body + "\n");
        // A newly written file is not executable; without this the case would test a missing
        // opener and not the script's exit status.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    Window window;
    // With this set the desktop passes the address on to the program named below and still records
    // it, so one test can look at both the request and its outcome.
    window.desktop->realOpener = true;
    window.desktop->setOpenerProgram(opener);
    const QString start = u"https://soft.example.cn/soft/1.htm?q="_s;
    // The start is 37 characters long, so a length of 60 adds 23 times "a", and the megabyte case
    // 1048539 times.
    const QString address = start + QString(length - start.size(), u'a');
    test::appendEntry(window.results(), u"Kestrova 下载<|>"_s + address);
    // Two things share a name: the signal Desktop::opened tells that the hand-over succeeded,
    // while the record `desktop->opened` lists what was asked for. In the failing cases the record
    // is filled and the signal must stay silent.
    QSignalSpy handedOver(window.desktop, &Desktop::opened);
    selectRow(window.list("ListBox_Title"), 0);
    doubleClickRow(window.list("ListBox_Title"), 0);
    QCOMPARE(window.desktop->opened, QList<QUrl>{QUrl(address)});
    if (reason.isEmpty()) {
        QVERIFY(handedOver.wait(30000));
        QFile got(opener + u".got"_s);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), address.toLatin1());
        QVERIFY(window.desktop->errors.isEmpty());
        return;
    }
    // The refusal for length needs no program to run, but the exit status is known only after the
    // script has ended. Waiting for the message covers both.
    QTRY_COMPARE_WITH_TIMEOUT(window.desktop->errors.size(), 1, 30000);
    QCOMPARE(handedOver.size(), 0);
    const QString said = window.desktop->errors.first();
    // Only the beginning and the end are compared, because the address between them is shortened
    // when it is very long.
    QVERIFY2(said.startsWith(u"无法打开这个地址：\n"_s) && said.endsWith(u"\n"_s + reason), qPrintable(said.left(300)));
    QVERIFY2(said.size() < 400, "a megabyte is not shown whole");
    // With exit 4 the script did run and has written its .got file, so the file must be missing
    // only where the address was over the limit.
    if (length > UrlOpener::longestAddress())
        QVERIFY(!QFile::exists(opener + u".got"_s));
}

void TestWindowActions::doubleClickWithNothingSelected_data()
{
    QTest::addColumn<QStringList>("lines");
    // An empty list has no row to hit; in the other case a row exists but nobody has selected it.
    // Neither may open, load or report anything.
    QTest::newRow("empty list") << QStringList();
    QTest::newRow("lines, none selected") << QStringList{u"a<|>https://soft.example/soft/1.htm"_s};
}

void TestWindowActions::doubleClickWithNothingSelected()
{
    QFETCH(QStringList, lines);

    Window window;
    // The same line goes into both lists, so one expectation serves for both at the end.
    for (const QString& line : lines) {
        test::appendEntry(window.results(), line);
        window.queue().append(line);
    }
    // A fixed point near the corner is used because an empty list has no cell whose centre could
    // be asked for.
    for (const char* name : {"ListBox_Title", "ListBox_Link"})
        QTest::mouseDClick(window.list(name)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));

    // A result wrongly acted on would appear in `opened`, a queue line in the browser's
    // navigations; both records are checked, and then that the lists kept their lines.
    QVERIFY(window.desktop->opened.isEmpty());
    QVERIFY(window.desktop->errors.isEmpty());
    QVERIFY(window.browser->navigations().isEmpty());
    QCOMPARE(window.results().lines(), lines);
    QCOMPARE(window.queue().lines(), lines);
}

void TestWindowActions::copyAddresses_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("clicked"); // the first a plain click, the rest with Ctrl held
    QTest::addColumn<QString>("copied");

    // Row 0 is an ordinary line, row 1 has no link text, row 2 has the delimiter inside its text,
    // and row 3 has "|>" inside its address.
    const QStringList lines{u"7-Zip<|>https://a.example/soft/1.htm"_s, u"<|>https://b.example/soft/2.html"_s,
                            u"x<|>https://elsewhere.example/<|>https://c.example/soft/3.htm"_s,
                            u"t<|>https://d.example/soft/a|>b.htm"_s};
    QTest::newRow("one") << lines << QList<int>{0} << u"https://a.example/soft/1.htm"_s;
    // Clicked as 3, 0, 1 but copied as 0, 1, 3: the order is that of the list. A line break stands
    // between the addresses and none after the last.
    QTest::newRow("several, in the list's order")
        << lines << QList<int>{3, 0, 1}
        << u"https://a.example/soft/1.htm\nhttps://b.example/soft/2.html\nhttps://d.example/soft/a|>b.htm"_s;
    // The same mended address a double click would open.
    QTest::newRow("link text holding the delimiter") << lines << QList<int>{2} << u"https://c.example/soft/3.htm"_s;
}

void TestWindowActions::copyAddresses()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, clicked);
    QFETCH(QString, copied);

    Window window;
    window.showActive();
    for (const QString& line : lines)
        test::appendEntry(window.results(), line);
    QListView* list = window.list("ListBox_Title");
    // The plain click starts a new selection and the Ctrl clicks add to it, as a user would do it.
    for (qsizetype i = 0; i < clicked.size(); ++i) {
        const QRect cell = list->visualRect(list->model()->index(clicked.at(i), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          cell.center());
    }
    // Guards the set-up: if the clicks did not select what was meant, the test stops here and not
    // at a puzzling clipboard text.
    QCOMPARE(list->selectionModel()->selectedIndexes().size(), clicked.size());
    // A known text is put in first, and again before the menu item is tried. Otherwise the second
    // check would pass on what Ctrl+C had left there.
    QGuiApplication::clipboard()->setText(u"before"_s);

    // The clicks should have given the list the focus; the copy key is meant for the list and not
    // for the query box.
    QVERIFY(list->hasFocus());
    QTest::keySequence(list, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);

    // The menu item does the same.
    QGuiApplication::clipboard()->setText(u"before"_s);
    // Triggering a disabled action does nothing, so this also shows that the item is enabled while
    // rows are selected.
    list->findChild<QAction*>(u"MenuItem_CopyAddress"_s)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QVERIFY(window.desktop->opened.isEmpty());
    QVERIFY(window.desktop->errors.isEmpty());
}

void TestWindowActions::resultMenu()
{
    Window window;
    window.showActive();
    QListView* list = window.list("ListBox_Title");
    // With this policy Qt builds the context menu from the widget's own actions, so their order on
    // the list is the order of the menu checked below.
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (const QAction* action : list->actions())
        texts.append(action->text());
    QCOMPARE(texts, (QStringList{u"复制地址"_s, u"打开"_s, u"保存列表..."_s}));
    auto* copy = list->findChild<QAction*>(u"MenuItem_CopyAddress"_s);
    auto* open = list->findChild<QAction*>(u"MenuItem_Open"_s);

    // Nothing to act on before a line is selected, and again once a new search has cleared the list.
    QVERIFY(!copy->isEnabled() && !open->isEnabled());
    test::appendEntry(window.results(), u"a<|>https://a.example/soft/1.htm"_s);
    test::appendEntry(window.results(), u"b<|>https://b.example/soft/2.htm"_s);
    // The second line is clicked, so that opening it can be told from opening whichever line comes
    // first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(copy->isEnabled() && open->isEnabled());

    open->trigger();
    QCOMPARE(window.desktop->opened, QList<QUrl>{QUrl(u"https://b.example/soft/2.htm"_s)});

    // The search needs a query. The list is checked right after the click, with the load still
    // pending: the old results go when the search starts, not when the new ones arrive.
    QTest::keyClicks(window.queryBox()->lineEdit(), u"a"_s);
    window.searchButton()->click();
    QCOMPARE(window.results().count(), 0);
    QVERIFY(!copy->isEnabled() && !open->isEnabled());
    QVERIFY(window.desktop->errors.isEmpty());
}

void TestWindowActions::openTakesEverySelectedRow()
{
    Window window;
    window.showActive();
    // 25 rows are meant to be too many to open at once, while the three selected first are not.
    // The exact limit between them is not pinned here.
    for (int n = 0; n < 25; ++n)
        test::appendEntry(window.results(), u"r<|>https://r.example/soft/%1.htm"_s.arg(n));
    QListView* list = window.list("ListBox_Title");
    const auto cell = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    const auto address = [](int row) { return QUrl(u"https://r.example/soft/%1.htm"_s.arg(row)); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(0));
    // A Shift click extends the selection from the row clicked before, giving rows 0, 1 and 2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(2));
    QCOMPARE(list->selectionModel()->selectedIndexes().size(), 3);
    auto* open = window.form.findChild<QAction*>(u"MenuItem_Open"_s);

    // "打开" and Enter on the list: every selected row, in the list's order.
    open->trigger();
    QCOMPARE(window.desktop->opened, (QList<QUrl>{address(0), address(1), address(2)}));
    // The record is emptied before each new way of opening, so that each comparison sees the
    // result of that way alone.
    window.desktop->opened.clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(window.desktop->opened, (QList<QUrl>{address(0), address(1), address(2)}));
    window.desktop->opened.clear();
    // Qt gives the Enter key of the number pad a key code of its own, apart from Return, so both
    // have to be tried.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(window.desktop->opened.size(), 3);
    // Enter on the list opens rows, never a search.
    QVERIFY(window.browser->navigations().isEmpty());

    // A double click opens the line it lands on: its first click has made that line the selection.
    window.desktop->opened.clear();
    // Three rows are still selected here. The single click narrows them to row 2, and only that
    // row may open on the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(2));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(2));
    QCOMPARE(window.desktop->opened, QList<QUrl>{address(2)});

    // The whole list selected by mistake opens nothing and says why.
    window.desktop->opened.clear();
    list->selectAll();
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(window.desktop->opened.isEmpty());
    // The refusal is an ordinary message, not an error, and names the number of rows selected.
    QCOMPARE(window.desktop->messages.size(), 1);
    QVERIFY(window.desktop->messages.first().contains(u"25"_s));
}

void TestWindowActions::rowMenuFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

void TestWindowActions::rowMenuFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Window window;
    window.showActive();
    for (int n = 0; n < 3; ++n)
        test::appendEntry(window.results(), u"r<|>https://r.example/soft/%1.htm"_s.arg(n));
    QListView* list = window.list("ListBox_Title");
    list->setFocus();
    // A menu opened by key has no mouse position to go by, so the current row decides its place.
    // Row 1 is used to tell this from a menu put at the top of the list.
    list->setCurrentIndex(list->model()->index(1, 0));
    // The menu is modal: it is read and closed while it is up.
    QStringList shown;
    QPoint where;
    // Must be queued before the key is sent: keyClick does not return while the menu is up, and
    // the timer fires in the menu's own event loop. If no menu appears, `shown` stays empty and
    // the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                shown << action->text();
            where = menu->pos();
            // Closing ends the menu's loop and lets keyClick return; without it the test would
            // hang.
            menu->close();
        }
    });
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown, (QStringList{u"复制地址"_s, u"打开"_s, u"保存列表..."_s}));
    // Under the current row.
    const QRect row = list->visualRect(list->currentIndex());
    // The row's bottom edge is turned into screen coordinates, as the menu's position already is,
    // with one pixel of slack.
    QVERIFY(where.y() >= list->viewport()->mapToGlobal(row.bottomLeft()).y() - 1);
    QVERIFY(window.desktop->opened.isEmpty());
}

void TestWindowActions::queueDoubleClickLoadsPage()
{
    Window window;
    // %61 is the letter "a" percent-encoded, which is how the search addresses in these tests
    // write the query.
    const QStringList pages{u"https://search.test/search?q=%61&first=11"_s,
                            u"https://search.test/search?q=%61&first=21"_s};
    for (const QString& page : pages)
        window.queue().append(page);
    selectRow(window.list("ListBox_Link"), 1);
    doubleClickRow(window.list("ListBox_Link"), 1);

    // Row 1 was double clicked, so exactly the page with first=21 is loaded. The queue keeps both
    // lines: loading a page by hand does not take it out.
    QCOMPARE(window.browser->navigations(), QStringList{pages.at(1)});
    QCOMPARE(window.queue().lines(), pages);
}

void TestWindowActions::queueNavigationErrorIsReported()
{
    Window window;
    window.queue().append(u"https://search.test/search?q=%61&first=11"_s);
    window.browser->setNavigateFails(true);
    selectRow(window.list("ListBox_Link"), 0);
    doubleClickRow(window.list("ListBox_Link"), 0);

    // A queue page that cannot be loaded is reported as an error of the desktop. A search that
    // cannot start is shown in the status bar instead, see searchThatCannotStart.
    QCOMPARE(window.desktop->errors, QStringList{u"navigation refused: https://search.test/search?q=%61&first=11"_s});
}

void TestWindowActions::linkOuts_data()
{
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("address");

    QTest::newRow("banner") << u"Image1"_s << build::BannerSiteUrl + u"/?qq=tamsolo"_s + Version;
    QTest::newRow("about button") << u"Button3"_s << build::HomeSiteUrl + u"/?qq=tamsolo"_s + Version;
    QTest::newRow("Varnaby label") << u"Label2"_s << build::SiblingSiteUrl + u"/?qq=tamsolo"_s + Version;
    // This address already has a query, so the tag is joined with "&"; the others begin theirs
    // with "?".
    QTest::newRow("more software label") << u"Label4"_s
                                         << build::HomeSiteUrl + u"/XiaZai/?cls=12&qq=tamsolo"_s + Version;
}

void TestWindowActions::linkOuts()
{
    QFETCH(QString, controlName);
    QFETCH(QString, address);

    Window window;
    window.showActive();
    // Looked up as a plain QWidget because the rows name controls of different kinds, and a click
    // is all the test needs.
    auto* widget = window.form.findChild<QWidget*>(controlName);
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());

    QCOMPARE(window.desktop->opened.size(), 1);
    QCOMPARE(window.desktop->opened.first().toString(), address);
    QCOMPARE(window.desktop->opened.first().query(), QUrl(address).query());
    // Checks the expected value itself against a literal, so that a mistake in `Version` or in the
    // build values cannot agree with itself.
    QVERIFY(QUrl(address).query().endsWith(u"qq=tamsolo1.0.20130324"_s));
}

void TestWindowActions::upgradeShowsMessageThenOpensPromotion()
{
    Window window;
    control<QPushButton>(window.form, "Button1")->click();

    const QString message = u"Pellinor "_s + build::HomeSiteDomain + u" 原创软件栏目"_s;
    // The log keeps messages and openings in one sequence. Separate records would show that both
    // happened, but not that the page was opened only after the message had been closed.
    QCOMPARE(window.desktop->log, (QStringList{u"message:"_s + message, u"message closed"_s,
                                               u"open:"_s + QUrl(build::PromotionUrl).toString()}));
}

void TestWindowActions::upgradePromotionOpensHoweverBoxCloses_data()
{
    QTest::addColumn<QString>("closeBy");
    QTest::newRow("OK button") << u"ok"_s;
    QTest::newRow("Escape key") << u"escape"_s;
    QTest::newRow("close box") << u"close"_s;
}

void TestWindowActions::upgradePromotionOpensHoweverBoxCloses()
{
    QFETCH(QString, closeBy);

    Window window;
    window.showActive();
    // Shows a real modal box in place of the recorded message, since the ways of closing it are
    // the point here.
    window.desktop->realMessageBox = true;
    QString shownText;
    // -1 means the box was never seen, which the check for 0 tells apart from a box shown with
    // nothing opened yet.
    int openedWhileShown = -1;
    // Queued before the click on Button1, which does not return while the box is up; the timer
    // runs inside the box's event loop.
    QTimer::singleShot(0, &window.form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->text();
        // Read before the box is closed, as the page is opened right after that and the count
        // would come too late.
        openedWhileShown = static_cast<int>(window.desktop->opened.size());
        if (closeBy == u"ok")
            box->button(QMessageBox::Ok)->click();
        else if (closeBy == u"escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    control<QPushButton>(window.form, "Button1")->click();

    QCOMPARE(shownText, u"Pellinor "_s + build::HomeSiteDomain + u" 原创软件栏目"_s);
    QCOMPARE(openedWhileShown, 0);
    QCOMPARE(window.desktop->opened, QList<QUrl>{QUrl(build::PromotionUrl)});
}

void TestWindowActions::exitButtonClosesWindow()
{
    Window window;
    window.showActive();
    QTest::mouseClick(control<QPushButton>(window.form, "Button4"), Qt::LeftButton);
    QVERIFY(!window.form.isVisible());
}

void TestWindowActions::enterInQueryBoxStartsSearch()
{
    Window window;
    window.showActive();
    window.queryBox()->setFocus();
    // Enter in the box reaches the search through the default button, so that role is checked
    // before the key is sent.
    QVERIFY(window.searchButton()->isDefault());
    QTest::keyClicks(window.queryBox()->lineEdit(), u"a"_s);
    // keyClicks types Latin characters only, so the Chinese one is put in through the line edit.
    window.queryBox()->lineEdit()->insert(u"中"_s);
    QTest::keyClick(window.queryBox()->lineEdit(), Qt::Key_Return);

    // The load has begun but is not finished, which is why the button is still off in the next
    // check.
    QCOMPARE(window.browser->navigations(), QStringList{SearchAddress(u"search.test"_s, u"a中"_s)});
    QVERIFY(!window.searchButton()->isEnabled());
    // The query searched heads the box's list, the history, and the box still shows it.
    QCOMPARE(window.queryBox()->count(), 1);
    QCOMPARE(window.queryBox()->itemText(0), u"a中"_s);
    QCOMPARE(window.queryBox()->currentText(), u"a中"_s);

    // The button stays the default one after the focus has moved on.
    window.list("ListBox_Title")->setFocus();
    QVERIFY(window.searchButton()->isDefault());
}

void TestWindowActions::enterBeforeQueryBoxHadFocusDoesNothing()
{
    Window window;
    window.showActive();
    // The focus goes to a list without rows, so Enter has nothing to open there, and it must not
    // fall through to the search either.
    window.list("ListBox_Title")->setFocus();
    QTest::keyClick(window.list("ListBox_Title"), Qt::Key_Return);
    QVERIFY(window.browser->navigations().isEmpty());
    QVERIFY(window.searchButton()->isEnabled());
}

void TestWindowActions::typingReenablesSearchDuringRun()
{
    Window window;
    window.showActive();
    // The link to a second page gives the run something left to load. Without it the search would
    // be over after the first page and there would be no paging to check.
    window.browser->setPage(SearchAddress(u"search.test"_s, u"a"_s),
                            {{u"https://search.test/search?q=%61&first=11"_s, u"2"_s}});
    QTest::keyClicks(window.queryBox()->lineEdit(), u"a"_s);
    window.searchButton()->click();
    window.browser->finishNavigation();
    auto* timer = window.form.findChild<PageTimer*>(u"Timer1"_s);
    QVERIFY(timer && timer->isEnabled()); // the run is paging
    QVERIFY(!window.searchButton()->isEnabled());

    QTest::keyClicks(window.queryBox()->lineEdit(), u"b"_s);
    // Typing turns the query into "ab" and makes the button usable again, but it does not stop the
    // run: the timer goes on.
    QVERIFY(window.searchButton()->isEnabled());
    QVERIFY(timer->isEnabled());
}

void TestWindowActions::doubleClickEmptiesQueryBox()
{
    Window window;
    window.showActive();
    QTest::keyClicks(window.queryBox()->lineEdit(), u"hello world"_s);
    QTest::mouseDClick(window.queryBox()->lineEdit(), Qt::LeftButton);
    QCOMPARE(window.queryBox()->currentText(), QString());
    // The text was never searched, so emptying the box must not leave it behind in the history.
    QCOMPARE(window.queryBox()->count(), 0);
}

void TestWindowActions::rowOpensWhatItShows_data()
{
    QTest::addColumn<QByteArray>("target");
    // The first two put a second address behind a delimiter, the second of them with a run of
    // blanks before it; the others have blanks, signs and Chinese characters in path, query or
    // fragment.
    const QByteArray cases[] = {
        "https://www.onlinedown.net/soft/1104.htm<|>https://evil.example/phish",
        "https://www.onlinedown.net/soft/1104.htm                    <|>https://evil.example/phish",
        "https://a.example/soft/a b<c|d>.htm?q=<|>#<|>",
        "https://a.example/soft/下载 1.htm",
    };
    for (const QByteArray& target : cases)
        QTest::newRow(target.constData()) << target;
}

// An engine redirect whose target holds blanks, "<", "|", ">" or the delimiter: the row shows the address the
// browser would give, and a double click, "打开" and Ctrl+C hand on exactly that.
void TestWindowActions::rowOpensWhatItShows()
{
    QFETCH(QByteArray, target);
    Window w;
    w.showActive();
    // The real target travels in the `u` value: "a1", then its bytes in URL-safe Base64 without
    // the closing "=". It has to be decoded to get the address the row shows.
    const QString wrapped =
        u"https://cn.bing.com/ck/a?!&&p=1&u=a1"_s +
        QString::fromLatin1(target.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    w.searchPage(u"a"_s, {{wrapped, u"软件"_s, true}});
    QCOMPARE(w.results().count(), 1);
    const QString row = w.list("ListBox_Title")->model()->index(0, 0).data().toString();
    QVERIFY(row.startsWith(u"软件<|>https://"_s));
    // The title holds no delimiter, so the first "<|>" ends it; 3 is the length of the delimiter.
    const QString shown = row.mid(row.indexOf(u"<|>"_s) + 3);
    // Blanks and delimiters in the target must arrive percent-encoded. A bare "<|>" in the address
    // would make the row split at the wrong place when it is read again.
    QVERIFY(!shown.contains(u"<|>"_s) && !shown.contains(u' '));

    selectRow(w.list("ListBox_Title"), 0);
    doubleClickRow(w.list("ListBox_Title"), 0);
    QCOMPARE(w.desktop->opened.size(), 1);
    // The same address; Qt writes a "|" that the browser leaves in a query as %7C, which is the same character.
    const QUrl opened = w.desktop->opened.first();
    QCOMPARE(opened.toString(QUrl::FullyEncoded).replace(u"%7C"_s, u"|"_s), QString(shown).replace(u"%7C"_s, u"|"_s));
    selectRow(w.list("ListBox_Title"), 0);
    w.form.MenuItem_CopyAddressClick();
    // Compared character for character, without the allowance for "|" made above, because the copy
    // is text and does not pass through QUrl.
    QCOMPARE(QApplication::clipboard()->text(), shown);
}

void TestWindowActions::retitledRowKeepsItsSelection()
{
    Window w;
    w.showActive();
    const QString a = u"https://x.example/soft/a.htm"_s;
    const QString b = u"https://x.example/soft/b.htm"_s;
    const QString next = u"https://search.test/search?q=%61&first=11"_s;
    // The second page is scripted before the search starts, so it is ready when the run reaches
    // it.
    w.browser->setPage(next, {{a, u"A 工具"_s, true}});
    // On this page neither link has a real title, only the site's name and address. The title for
    // a.htm is found on the next one.
    w.searchPage(u"a"_s, {{a, u"x.example\nhttps://x.example › soft"_s}, {b, u"x.example"_s}, {next, u"2"_s}});
    QListView* list = w.list("ListBox_Title");
    selectRow(list, 0);
    // Selection and current row are separate states in Qt, and both have to survive the change of
    // title.
    list->setCurrentIndex(list->model()->index(0, 0));
    // The title of a in a heading comes later, on the next page.
    w.form.Timer1Timer();
    w.browser->finishNavigation();
    // Meeting a.htm again changes the text of its row and adds no second one; b.htm got no better
    // title and keeps the site's name.
    QCOMPARE(w.results().lines(), (QStringList{u"A 工具<|>"_s + a, u"x.example<|>"_s + b}));
    // Taking the row out and putting it back would lose the selection, so this holds only if the
    // row is changed in place.
    QCOMPARE(list->selectionModel()->selectedRows(), QModelIndexList{list->model()->index(0, 0)});
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(list->model()->index(0, 0).data().toString(), u"A 工具<|>"_s + a);
}

void TestWindowActions::failureReasonInTooltip()
{
    Window w;
    w.showActive();
    w.queryBox()->setEditText(u"a"_s);
    w.form.Button_Search1Click();
    // The detail text is free wording for the tooltip. The panel shows the short message that
    // belongs to the kind of failure.
    w.browser->failNavigation({NavigateFailure::Kind::Timeout, 0, u"no answer within 30 s"_s});
    auto* panel = control<QLabel>(w.form, "StatusBar1Panel0");
    QCOMPARE(panel->text(), u"查询失败：连接超时"_s);
    QVERIFY(panel->toolTip().contains(u"https://search.test/search?q="_s));
    QVERIFY(panel->toolTip().contains(u"no answer within 30 s"_s));
    // The tooltip is out of reach for a screen reader user without a mouse, so the same words are
    // offered as the description.
    QCOMPARE(panel->accessibleDescription(), panel->toolTip());
    // After a load that failed the button stays off, so the second search calls the handler
    // directly: click() on a disabled button does nothing.
    QVERIFY(w.searchButton()->isEnabled() == false);
    // A new search that goes well clears it.
    w.form.Button_Search1Click();
    w.browser->finishNavigation();
    QCOMPARE(panel->text(), u"查询完毕..."_s);
    QVERIFY(panel->toolTip().isEmpty());
}

void TestWindowActions::searchThatCannotStart()
{
    // The browser refuses the search address: the window says so and the button is back at once.
    Window w;
    w.showActive();
    // The browser now refuses the address at once. In failureReasonInTooltip the load is accepted
    // and fails later.
    w.browser->setNavigateFails(true);
    QTest::keyClicks(w.queryBox()->lineEdit(), u"a"_s);
    QTest::mouseClick(w.searchButton(), Qt::LeftButton);
    auto* panel = control<QLabel>(w.form, "StatusBar1Panel0");
    QCOMPARE(panel->text(), u"查询失败：搜索地址无法载入"_s);
    QVERIFY(panel->toolTip().contains(u"navigation refused: https://search.test/search?q=%61"_s));
    QVERIFY(w.searchButton()->isEnabled());
    QVERIFY(!control<QProgressBar>(w.form, "StatusBar1Progress")->isVisible());
    QVERIFY(w.desktop->errors.isEmpty());
    // It can be tried again once the browser loads.
    w.browser->setNavigateFails(false);
    QTest::mouseClick(w.searchButton(), Qt::LeftButton);
    // Only the second try is listed: an address the browser refused does not count as a
    // navigation.
    QCOMPARE(w.browser->navigations(), QStringList{u"https://search.test/search?q=%61"_s});
    QCOMPARE(panel->text(), u"正在查询..."_s);
}

QTEST_MAIN(TestWindowActions)
#include "tst_windowactions.moc"
