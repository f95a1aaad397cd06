// Saving the result list from the window: the menu item and Ctrl+S, the dialog's answers (the type chooses
// the format, the box limits the save to the rows shown), a save during a run, and a failure said with the
// path and the reason.
#include "WindowTestKit.h"

#include "search/EncodeQuery.h"
#include "search/ResultList.h"
#include "search/RowText.h"
#include "search/SearchSession.h"
#include "window/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

Q_DECLARE_METATYPE(kestrova::RowLayout)

namespace {

const QList<test::FakeLink> pageLinks{
    {u"https://soft.example.cn/soft/1201.htm"_s, u"Kestrova 下载 - 软件园"_s},
    {u"https://down.example.com/soft/88.htm"_s, u"Kestrova\t1.0\n免费下载"_s},
    {u"https://www.example.net/soft/winrar.htm"_s, u"WinRAR 中文版 下载"_s},
};

struct Window
{
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    test::FakeBrowser* browser = new test::FakeBrowser;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::unique_ptr<Desktop>(desktop)};
    QAction* save = control<QAction>(form, "MenuItem_SaveList");

    Window()
    {
        form.setSearchHost(u"search.test"_s);
        control<QComboBox>(form, "ComboBox_Search")->setEditText(u"kestrova 下载"_s);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    void startSearch(const QList<test::FakeLink>& links)
    {
        browser->setPage(SearchAddress(u"search.test"_s, u"kestrova 下载"_s), links);
        form.session().startSearch(u"kestrova 下载"_s);
    }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file a list of these rows saves to, made row by row the way the terminal prints them.
QByteArray expected(RowLayout layout, const QList<int>& rows, int page = 1)
{
    QByteArray bytes;
    for (int row : rows)
        bytes += RowLine(layout, {pageLinks.at(row).text, pageLinks.at(row).href, page, false, u"bing"_s});
    return bytes;
}

} // namespace

class TestListSave : public QObject
{
    Q_OBJECT
private slots:
    void saveTheList_data();
    void saveTheList();
    void shownOnly_data();
    void shownOnly();
    void saveDuringARun();
    void failureIsSaid();
    void cancelledSavesNothing();
};

void TestListSave::saveTheList_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<RowLayout>("layout");
    QTest::newRow("menu, text") << u"menu"_s << RowLayout::Shown;
    QTest::newRow("menu, TSV") << u"menu"_s << RowLayout::Tsv;
    QTest::newRow("menu, JSON lines") << u"menu"_s << RowLayout::Json;
    QTest::newRow("Ctrl+S in the list") << u"list"_s << RowLayout::Shown;
    QTest::newRow("Ctrl+S in the filter box") << u"filter"_s << RowLayout::Json;
}

void TestListSave::saveTheList()
{
    QFETCH(QString, how);
    QFETCH(RowLayout, layout);

    Window window;
    QVERIFY(!window.save->isEnabled()); // nothing to save yet
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    QVERIFY(window.save->isEnabled());
    QTemporaryDir folder;
    const QString path = folder.filePath(u"列表.out"_s);
    window.desktop->saveAnswer = SaveChoice{path, layout, false};

    if (how == u"menu") {
        window.save->trigger();
    } else {
        QWidget* focus = how == u"list" ? static_cast<QWidget*>(control<QListView>(window.form, "ListBox_Title"))
                                        : control<QLineEdit>(window.form, "Edit_Filter");
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(window.desktop->saveOffered.size(), 1);
    // The query names the file offered; nothing is hidden, so the box that limits the save has no say.
    QCOMPARE(QFileInfo(window.desktop->saveOffered.first()).fileName(), u"kestrova 下载.txt"_s);
    QCOMPARE(window.desktop->saveSomeHidden, QList<bool>{false});
    QCOMPARE(contents(path), expected(layout, {0, 1, 2}));
    QVERIFY(window.desktop->errors.isEmpty());

    // The next save starts in the folder saved to.
    window.save->trigger();
    QCOMPARE(QFileInfo(window.desktop->saveOffered.last()).absolutePath(), QFileInfo(path).absolutePath());
}

void TestListSave::shownOnly_data()
{
    QTest::addColumn<bool>("shownOnly");
    QTest::addColumn<QList<int>>("saved");
    QTest::newRow("every row, hidden ones too") << false << QList<int>{0, 1, 2};
    QTest::newRow("only the rows shown") << true << QList<int>{1, 2};
}

void TestListSave::shownOnly()
{
    QFETCH(bool, shownOnly);
    QFETCH(QList<int>, saved);

    Window window;
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    control<QLineEdit>(window.form, "Edit_Filter")->setText(u"w"_s); // rows 1 and 2: "down", "www"
    QCOMPARE(control<QListView>(window.form, "ListBox_Title")->model()->rowCount(), 2);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"list.tsv"_s);
    window.desktop->saveAnswer = SaveChoice{path, RowLayout::Tsv, shownOnly};
    window.save->trigger();
    QCOMPARE(window.desktop->saveSomeHidden, QList<bool>{true});
    QCOMPARE(contents(path), expected(RowLayout::Tsv, saved));
}

void TestListSave::saveDuringARun()
{
    Window window;
    // The first page is in and the run waits for its next tick: what is saved is what was found so far.
    window.startSearch(pageLinks.mid(0, 2));
    window.browser->finishNavigation();
    QVERIFY(window.form.session().run().running());
    QTemporaryDir folder;
    const QString path = folder.filePath(u"so-far.txt"_s);
    window.desktop->saveAnswer = SaveChoice{path, RowLayout::Shown, false};
    window.save->trigger();
    QCOMPARE(contents(path), expected(RowLayout::Shown, {0, 1}));
    QVERIFY(window.form.session().run().running());
}

void TestListSave::failureIsSaid()
{
    Window window;
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    QTemporaryDir folder;
    const QString path = folder.filePath(u"gone/list.txt"_s);
    window.desktop->saveAnswer = SaveChoice{path, RowLayout::Shown, false};
    window.save->trigger();
    QCOMPARE(window.desktop->errors.size(), 1);
    const QString said = window.desktop->errors.first();
    QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
    // The path's line, then the reason in the system's words.
    QVERIFY2(said.split(u'\n').size() == 2 && !said.split(u'\n').last().isEmpty(), qPrintable(said));
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestListSave::cancelledSavesNothing()
{
    Window window;
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    QTemporaryDir folder;
    window.desktop->saveAnswer.reset();
    window.save->trigger();
    QCOMPARE(window.desktop->saveOffered.size(), 1);
    QVERIFY(window.desktop->errors.isEmpty());
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_MAIN(TestListSave)
#include "tst_listsave.moc"
