// The query box as a user meets it: the history in its list, "清除历史" in its menu, a double click that
// clears the text but not the history, a blank query that searches nothing; and what the list area says
// when it is empty after a run or when the filter hides every row.
#include "WindowTestKit.h"

#include "ManualPageTimer.h"
#include "search/EncodeQuery.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "window/BatchedListView.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

namespace {

struct Window
{
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    test::FakeBrowser* browser = new test::FakeBrowser;
    test::ManualPageTimer* timer = new test::ManualPageTimer;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::unique_ptr<Desktop>(desktop),
                std::unique_ptr<PageTimer>(timer)};

    explicit Window(const QString& settingsPath = {})
    {
        form.setSearchHost(u"search.test"_s);
        if (!settingsPath.isEmpty())
            form.rememberChoicesIn(std::make_unique<QSettings>(settingsPath, QSettings::IniFormat));
        form.show();
        QApplication::setActiveWindow(&form);
    }
    QComboBox* box() { return control<QComboBox>(form, "ComboBox_Search"); }
    QLabel* panel0() { return control<QLabel>(form, "StatusBar1Panel0"); }
    BatchedListView* list() { return control<BatchedListView>(form, "ListBox_Title"); }
    QStringList items()
    {
        QStringList texts;
        for (int item = 0; item < box()->count(); ++item)
            texts << box()->itemText(item);
        return texts;
    }
    // Types the query and presses Enter, as a user does; the run's first page holds `links`.
    void search(const QString& query, const QList<test::FakeLink>& links = {})
    {
        browser->setPage(SearchAddress(u"search.test"_s, query), links);
        box()->setFocus();
        box()->lineEdit()->selectAll();
        // QTest types ASCII only; the rest goes in as an input method would put it.
        bool ascii = true;
        for (const QChar c : query)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(box()->lineEdit(), query);
        else
            box()->lineEdit()->insert(query);
        QTest::keyClick(box()->lineEdit(), Qt::Key_Return);
    }
    // Loads the first page and lets the run end.
    void finishRun()
    {
        browser->finishNavigation();
        timer->advance(3000);
        browser->finishNavigation(); // the blank page
    }
};

// Opens the query box's menu as the right mouse button does, and hands it to `act` while it is up.
void withQueryBoxMenu(Window& window, const std::function<void(QMenu*)>& act)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = true;
        act(menu);
        if (menu->isVisible())
            menu->close();
    });
    QLineEdit* edit = window.box()->lineEdit();
    emit edit->customContextMenuRequested(edit->rect().center());
    QVERIFY(seen);
}

} // namespace

class TestQueryBox : public QObject
{
    Q_OBJECT
private slots:
    void historyOfTheQueriesSearched();
    void historyRemembered();
    void clearHistoryFromTheMenu();
    void doubleClickClearsTheTextOnly();
    void blankQuerySearchesNothing_data();
    void blankQuerySearchesNothing();
    void emptyListSaysWhy();
    void filterThatMatchesNothingSaysSo();
};

void TestQueryBox::historyOfTheQueriesSearched()
{
    Window window;
    window.search(u"zip"_s);
    window.finishRun();
    window.search(u"rar"_s);
    window.finishRun();
    window.search(u"zip"_s);
    // Newest first, each once; the box still shows what was searched.
    QCOMPARE(window.items(), (QStringList{u"zip"_s, u"rar"_s}));
    QCOMPARE(window.box()->currentText(), u"zip"_s);
    // Choosing one from the list puts it in the box, ready to search again.
    window.finishRun();
    window.box()->setCurrentIndex(1);
    QCOMPARE(window.box()->currentText(), u"rar"_s);
    QVERIFY(control<QPushButton>(window.form, "Button_Search1")->isEnabled());
    // Typing offers nothing of its own over the typed text.
    window.box()->lineEdit()->clear();
    QTest::keyClicks(window.box()->lineEdit(), u"z"_s);
    QCOMPARE(window.box()->currentText(), u"z"_s);
    for (int n = 0; n < 25; ++n) {
        window.search(u"q%1"_s.arg(n));
        window.finishRun();
    }
    QCOMPARE(window.box()->count(), 20);
    QCOMPARE(window.items().first(), u"q24"_s);
}

void TestQueryBox::historyRemembered()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Kestrova.conf"_s);
    {
        Window window(path);
        QCOMPARE(window.box()->count(), 0);
        window.search(u"7-zip"_s);
        window.finishRun();
        window.search(u"输入法"_s);
        window.finishRun();
    }
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(u"search/history"_s).toStringList(),
             (QStringList{u"输入法"_s, u"7-zip"_s}));
    Window again(path);
    QCOMPARE(again.items(), (QStringList{u"输入法"_s, u"7-zip"_s}));
    // The box starts empty all the same: nothing is searched by itself.
    QCOMPARE(again.box()->currentText(), QString());
    QVERIFY(again.browser->navigations().isEmpty());
}

void TestQueryBox::clearHistoryFromTheMenu()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Kestrova.conf"_s);
    Window window(path);
    window.search(u"zip"_s);
    window.finishRun();
    QStringList texts;
    withQueryBoxMenu(window, [&](QMenu* menu) {
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        auto* clear = menu->findChild<QAction*>(u"MenuItem_ClearHistory"_s);
        QVERIFY(clear && clear->isEnabled());
        clear->trigger();
    });
    // The edit box's own items (in Chinese), then the history's.
    QCOMPARE(texts.last(), u"清除历史"_s);
    QVERIFY2(texts.join(u' ').contains(u"粘贴"_s) || texts.join(u' ').contains(u"Paste"_s),
             qPrintable(texts.join(u' ')));
    QCOMPARE(window.box()->count(), 0);
    QCOMPARE(window.box()->currentText(), u"zip"_s); // what is typed stays
    QVERIFY(QSettings(path, QSettings::IniFormat).value(u"search/history"_s).toStringList().isEmpty());
    // With no history, there is nothing to clear.
    withQueryBoxMenu(
        window, [&](QMenu* menu) { QVERIFY(!menu->findChild<QAction*>(u"MenuItem_ClearHistory"_s)->isEnabled()); });
}

void TestQueryBox::doubleClickClearsTheTextOnly()
{
    Window window;
    window.search(u"zip"_s);
    window.finishRun();
    QTest::mouseDClick(window.box()->lineEdit(), Qt::LeftButton);
    QCOMPARE(window.box()->currentText(), QString());
    QCOMPARE(window.items(), QStringList{u"zip"_s});
}

void TestQueryBox::blankQuerySearchesNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("empty, Enter") << QString() << false;
    QTest::newRow("spaces, Enter") << u"   "_s << false;
    QTest::newRow("spaces, button") << u"   "_s << true;
}

void TestQueryBox::blankQuerySearchesNothing()
{
    QFETCH(QString, typed);
    QFETCH(bool, byButton);
    Window window;
    window.box()->setFocus();
    QTest::keyClicks(window.box()->lineEdit(), typed);
    if (byButton)
        QTest::mouseClick(control<QPushButton>(window.form, "Button_Search1"), Qt::LeftButton);
    else
        QTest::keyClick(window.box()->lineEdit(), Qt::Key_Return);
    QVERIFY(window.browser->navigations().isEmpty());
    QCOMPARE(window.panel0()->text(), u"请输入查询内容"_s);
    QCOMPARE(window.box()->count(), 0);
    QVERIFY(window.box()->lineEdit()->hasFocus());
    QVERIFY(control<QPushButton>(window.form, "Button_Search1")->isEnabled());
    QVERIFY(!control<QPushButton>(window.form, "Button_Stop")->isEnabled());
}

void TestQueryBox::emptyListSaysWhy()
{
    Window window;
    // Before any search, and while a run is under way, the empty list says nothing.
    QCOMPARE(window.list()->emptyText(), QString());
    window.search(u"nothing"_s);
    QCOMPARE(window.list()->emptyText(), QString());
    window.finishRun();
    QCOMPARE(window.list()->emptyText(), u"没有找到下载页面"_s);
    // It is painted inside the list area, over the empty white.
    const QImage shown = window.list()->viewport()->grab().toImage();
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ink += qGray(shown.pixel(x, y)) < 160 ? 1 : 0;
    QVERIFY(ink > 20);

    // A first page that fails: what panel 0 says is said there too.
    window.search(u"away"_s);
    QCOMPARE(window.list()->emptyText(), QString());
    window.browser->failNavigation({NavigateFailure::Kind::Timeout, 0, {}});
    window.timer->advance(3000);
    QCOMPARE(window.list()->emptyText(), u"没有找到下载页面\n"_s + window.panel0()->text());
    QVERIFY(window.panel0()->text().startsWith(u"查询失败"_s));

    // Rows found: nothing to say.
    window.search(u"zip"_s, {{u"https://a.example/soft/1.htm"_s, u"a"_s}});
    window.finishRun();
    QCOMPARE(window.list()->emptyText(), QString());
}

void TestQueryBox::filterThatMatchesNothingSaysSo()
{
    Window window;
    window.search(u"zip"_s, {{u"https://a.example/soft/1.htm"_s, u"7-Zip"_s}});
    window.finishRun();
    auto* filter = control<QLineEdit>(window.form, "Edit_Filter");
    filter->setFocus();
    QTest::keyClicks(filter, u"rar"_s);
    QTRY_COMPARE(window.list()->emptyText(), u"没有与“rar”相符的行（共找到 1 行）"_s);
    filter->clear();
    QTRY_COMPARE(window.list()->emptyText(), QString());
    QCOMPARE(window.list()->model()->rowCount(), 1);
}

QTEST_MAIN(TestQueryBox)
#include "tst_querybox.moc"
