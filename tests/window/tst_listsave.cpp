// Saving the result list from the window: the menu item and Ctrl+S, the dialog's answers (the typed name's
// suffix or else the type chooses the format, the box limits the save to the rows shown and is remembered),
// the folder offered, a save during a run, a save confirmed in the status bar, and a failure (a full disk
// too) said with the path and the reason.
#include "FullDisk.h"
#include "WindowTestKit.h"

#include "search/EncodeQuery.h"
#include "search/ResultList.h"
#include "search/RowText.h"
#include "search/SearchSession.h"
#include "window/NameOnlyFileIcons.h"
#include "window/ResultListSaving.h"
#include "window/StatusPanel.h"
#include "window/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QSettings>
#include <QStandardPaths>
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

    // `settings`: the file the window remembers its choices in, if any.
    explicit Window(const QString& settings = {})
    {
        if (!settings.isEmpty())
            form.rememberChoicesIn(std::make_unique<QSettings>(settings, QSettings::IniFormat));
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
    // The note of the status area that a save went through, if any.
    QString savedNote() const
    {
        const QString note = control<StatusPanel>(form, "StatusBar1Run")->fullText();
        return note.startsWith(u"已保存"_s) ? note : QString();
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
    void nameChoosesTheFormat_data();
    void nameChoosesTheFormat();
    void shownOnly_data();
    void shownOnly();
    void shownOnlyRemembered();
    void saveDuringARun();
    void failureIsSaid();
    void fullDiskIsSaid_data();
    void fullDiskIsSaid();
    void neverOffersSystemFolders();
    void systemFolders_data();
    void systemFolders();
    void dialogReadsNoFile();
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
    // Said in the status area.
    QCOMPARE(window.savedNote(), u"已保存 3 行：%1"_s.arg(QDir::toNativeSeparators(path)));
    QVERIFY(control<StatusPanel>(window.form, "StatusBar1Run")->text().startsWith(u"已保存 3 行"_s));

    // The next save starts in the folder saved to.
    window.save->trigger();
    QCOMPARE(QFileInfo(window.desktop->saveOffered.last()).absolutePath(), QFileInfo(path).absolutePath());
}

void TestListSave::nameChoosesTheFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<RowLayout>("type"); // the type the dialog was left at
    QTest::addColumn<RowLayout>("written");
    QTest::newRow("a .tsv name, the type left at text") << u"mixed.tsv"_s << RowLayout::Shown << RowLayout::Tsv;
    QTest::newRow("a .JSONL name, the type at TSV") << u"rows.JSONL"_s << RowLayout::Tsv << RowLayout::Json;
    QTest::newRow("a .txt name, the type at JSON lines") << u"list.txt"_s << RowLayout::Json << RowLayout::Shown;
    QTest::newRow("another suffix: the type") << u"notes.md"_s << RowLayout::Json << RowLayout::Json;
    QTest::newRow("no suffix: the type") << u"plain"_s << RowLayout::Tsv << RowLayout::Tsv;
}

void TestListSave::nameChoosesTheFormat()
{
    QFETCH(QString, name);
    QFETCH(RowLayout, type);
    QFETCH(RowLayout, written);

    Window window;
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    window.desktop->saveAnswer = SaveChoice{path, type, false};
    window.save->trigger();
    QCOMPARE(contents(path), expected(written, {0, 1, 2}));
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

// The box "只保存显示的行" comes back as it was left the last time a filter hid rows, in the next window too.
void TestListSave::shownOnlyRemembered()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Kestrova.conf"_s);
    const auto saveFiltered = [&](Window& window, bool shownOnly, const QString& filter) {
        window.startSearch(pageLinks);
        window.browser->finishNavigation();
        control<QLineEdit>(window.form, "Edit_Filter")->setText(filter);
        window.desktop->saveAnswer = SaveChoice{folder.filePath(u"list.txt"_s), RowLayout::Shown, shownOnly};
        window.save->trigger();
        QVERIFY(window.desktop->errors.isEmpty());
    };
    {
        Window window(settings);
        saveFiltered(window, true, u"w"_s);
        QCOMPARE(window.desktop->saveShownOnly, QList<bool>{false});
        QCOMPARE(contents(folder.filePath(u"list.txt"_s)), expected(RowLayout::Shown, {1, 2}));
        // Nothing hidden: the box has no say, and what it was stays.
        saveFiltered(window, false, QString());
        QCOMPARE(window.desktop->saveShownOnly, (QList<bool>{false, true}));
    }
    {
        Window window(settings);
        saveFiltered(window, false, u"w"_s);
        QCOMPARE(window.desktop->saveShownOnly, QList<bool>{true});
    }
    Window window(settings);
    saveFiltered(window, false, u"w"_s);
    QCOMPARE(window.desktop->saveShownOnly, QList<bool>{false});
    // A window without settings remembers nothing.
    Window forgetful;
    saveFiltered(forgetful, true, u"w"_s);
    saveFiltered(forgetful, true, u"w"_s);
    QCOMPARE(forgetful.desktop->saveShownOnly, (QList<bool>{false, false}));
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
    QCOMPARE(window.savedNote(), QString());
}

void TestListSave::fullDiskIsSaid_data()
{
    QTest::addColumn<bool>("mount"); // a real full tmpfs, else the system's writes fail
    QTest::newRow("a full tmpfs") << true;
    QTest::newRow("the flush fails") << false;
}

// Saving over a list on a full disk: the list saved before stays whole, and the window says why.
void TestListSave::fullDiskIsSaid()
{
    QFETCH(bool, mount);

    Window window;
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    std::unique_ptr<test::SmallDisk> disk;
    QTemporaryDir plain;
    QString folder = plain.path();
    if (mount) {
        disk = std::make_unique<test::SmallDisk>(256 * 1024);
        if (!disk->mounted())
            QSKIP(qPrintable(u"no real full disk here (%1): the failing writes stand in"_s.arg(disk->why())));
        folder = disk->path();
    } else if (!test::FailingWrites::available()) {
        QSKIP("the system's writes cannot be made to fail here");
    }
    const QString path = QDir(folder).filePath(u"list.txt"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write("the list saved before\n") > 0);
    }
    if (disk)
        QVERIFY(disk->fill());
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    std::unique_ptr<test::FailingWrites> failing;
    if (!disk)
        failing = std::make_unique<test::FailingWrites>(folder, 0);
    window.desktop->saveAnswer = SaveChoice{path, RowLayout::Shown, false};
    window.save->trigger();
    failing.reset();

    QCOMPARE(window.desktop->errors, QStringList{u"无法保存列表到 %1\n磁盘已满"_s.arg(QDir::toNativeSeparators(path))});
    QCOMPARE(contents(path), "the list saved before\n"_ba);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(window.savedNote(), QString());
}

// After a save into a system folder failed, the next dialog starts in the documents folder or at home.
void TestListSave::neverOffersSystemFolders()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no /proc, /sys or /dev");
#endif
    Window window;
    window.startSearch(pageLinks);
    window.browser->finishNavigation();
    for (const QString& where :
         {u"/proc/kestrova-list.txt"_s, u"/sys/kestrova-list.txt"_s, u"/dev/fd/kestrova.txt"_s}) {
        window.desktop->saveAnswer = SaveChoice{where, RowLayout::Shown, false};
        window.save->trigger();
        const QString offered = QFileInfo(window.desktop->saveOffered.last()).absolutePath();
        QVERIFY2(!IsSystemFolder(offered), qPrintable(offered));
        QVERIFY2(offered == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) ||
                     offered == QDir::homePath(),
                 qPrintable(offered));
        window.desktop->saveAnswer.reset();
        window.save->trigger();
        QCOMPARE(QFileInfo(window.desktop->saveOffered.last()).absolutePath(), offered);
    }
}

void TestListSave::systemFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("system");
    QTest::newRow("/proc") << u"/proc"_s << true;
    QTest::newRow("inside /proc") << u"/proc/self/fd"_s << true;
    QTest::newRow("/sys") << u"/sys/kernel"_s << true;
    QTest::newRow("/dev") << u"/dev"_s << true;
    QTest::newRow("a link from /dev into /proc") << u"/dev/fd"_s << true;
    QTest::newRow("a name that only begins alike") << u"/devices"_s << false;
    QTest::newRow("a temporary folder") << QDir::tempPath() << false;
    QTest::newRow("home") << QDir::homePath() << false;
    QTest::newRow("a link to /proc") << u"link"_s << true;
}

void TestListSave::systemFolders()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no /proc, /sys or /dev");
#endif
    QFETCH(QString, folder);
    QFETCH(bool, system);
    QTemporaryDir links;
    if (folder == u"link") {
        folder = links.filePath(u"to-proc"_s);
        QVERIFY(QFile::link(u"/proc/self"_s, folder));
    }
    QCOMPARE(IsSystemFolder(folder), system);
}

// The dialog tells a file's type by its name: what lies inside is never read.
void TestListSave::dialogReadsNoFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"report"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    }
    const QFileInfo info(path);
    const QString sniffed = QFileIconProvider().type(info);
    const QString byName = NameOnlyFileIcons().type(info);
    QVERIFY2(sniffed != byName, qPrintable(sniffed));
    QCOMPARE(byName, QMimeDatabase().mimeTypeForName(u"application/octet-stream"_s).comment());
    QCOMPARE(NameOnlyFileIcons().type(QFileInfo(folder.path())), QFileIconProvider().type(QFileInfo(folder.path())));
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
