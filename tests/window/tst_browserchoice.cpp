/*
 * Drives the main form through its browser selector, checking which entry it shows, which kind the
 * ChosenBrowser behind it takes, and what the settings file keeps. The settings tests hand the
 * form a QSettings on a temporary file and read that file back through separate QSettings objects.
 * The searching tests go through ChoiceWindow, which puts the form on a scripted local engine and
 * ticks its page timer by hand. Entry 0 is Chromium and entry 1 the light browser throughout, so
 * the tests pass plain indexes around and flip a choice with 1 - shown.
 */
#include "ChromiumTestHome.h"
#include "ManualPageTimer.h"
#include "ScriptedEngine.h"
#include "WindowTestKit.h"
#include "browser/BrowserTexts.h"
#include "browser/ChosenBrowser.h"
#include "search/SearchSession.h"
#include "window/Unit1.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// "浏览器" in the window: Chromium or the light browser, remembered; Chromium paging where the light browser
// gets page 1 again; and why the light browser stands in, said where the choice is.
class TestBrowserChoice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void selectorShape();
    void choiceRemembered_data();
    void choiceRemembered();
    void commandLineChoiceNotStored();
    void drivenAsAUser_data();
    void drivenAsAUser();
    void fallbackSaidOnTheSelector();

private:
    // Empty when Chromium can be driven here; otherwise the reason, which the Chromium row of
    // drivenAsAUser gives as its skip message.
    QString m_unusable;
};

namespace {

// A window on the chosen browser, its timer ticked by the test, searching the scripted engine.
struct ChoiceWindow
{
    // Declared before the form, so it is destroyed after it: the window never outlives the engine
    // it talks to.
    ScriptedEngine engine;
    // Not owned. The form holds the timer, so this pointer is good only while the form lives.
    ManualPageTimer* clock = nullptr;
    std::unique_ptr<TForm1> form;

    // Call once, before search(). False means the engine could not listen, and then there is no
    // form to use.
    bool open(BrowserKind kind)
    {
        engine.routes();
        if (!engine.listen(true))
            return false;
        auto timer = std::make_unique<ManualPageTimer>();
        // The pointer is taken before the timer is moved into the form; afterwards the local
        // unique_ptr is null.
        clock = timer.get();
        form = std::make_unique<TForm1>(std::make_unique<ChosenBrowser>(kind), std::make_unique<RecordingDesktop>(),
                                        std::move(timer));
        form->setSearchHost(engine.host());
        // With first visits on, the run fetches the engine's home page before it searches, which
        // drivenAsAUser counts as one request for "/".
        form->session().run().setFirstVisits(true);
        form->show();
        return true;
    }

    // Picks the browser with the keyboard, types the query and clicks "查询"; ticks until the button is back.
    bool search(int browserEntry)
    {
        // browserEntry has to be an entry the list holds, 0 or 1, because the loop below ends only
        // when the index matches. From 1 to 0 it takes one Key_Up; when the entry is already
        // current no key is sent.
        auto* browsers = control<QComboBox>(*form, "ComboBox_Browser");
        browsers->setFocus();
        while (browsers->currentIndex() != browserEntry)
            QTest::keyClick(browsers, browsers->currentIndex() < browserEntry ? Qt::Key_Down : Qt::Key_Up);
        auto* query = control<QComboBox>(*form, "ComboBox_Search");
        query->setFocus();
        // Emptied first, since typed keys would otherwise join whatever text the box already
        // holds.
        query->setEditText({});
        QTest::keyClicks(query, ScriptedEngine::query());
        auto* button = control<QPushButton>(*form, "Button_Search1");
        QTest::mouseClick(button, Qt::LeftButton);
        for (int tick = 0; tick < 30 && !button->isEnabled(); ++tick) {
            // Two things end the wait: the run is over and the button is back, or the page is in
            // and the timer is counting towards the next step. Ticking while the browser is still
            // busy would run ahead of the page.
            const bool due = QTest::qWaitFor(
                [&] { return button->isEnabled() || (clock->isEnabled() && !form->session().browser().Busy()); },
                60'000);
            if (!due)
                return false;
            // The run may have ended during the wait, and then there is no tick left to give.
            // Otherwise the clock jumps by just what remains, so no real time is spent between
            // pages.
            if (!button->isEnabled())
                clock->advance(clock->remaining());
        }
        return button->isEnabled();
    }
};

} // namespace

void TestBrowserChoice::initTestCase()
{
    // Qt Test runs this once before the other tests and their data functions, so m_unusable is
    // settled by the time a row reads it.
    m_unusable = ChromiumTestHome::prepare();
}

void TestBrowserChoice::selectorShape()
{
    TForm1 form(std::make_unique<ChosenBrowser>(BrowserKind::Light), std::make_unique<RecordingDesktop>());
    auto* browsers = control<QComboBox>(form, "ComboBox_Browser");
    QCOMPARE(browsers->accessibleName(), u"浏览器"_s);
    QStringList items;
    for (int i = 0; i < browsers->count(); ++i)
        items << browsers->itemText(i);
    // The order matters as much as the words: the other tests select and compare by index.
    QCOMPARE(items, (QStringList{u"Chromium"_s, u"轻量（不运行脚本）"_s}));
    QVERIFY(browsers->isEnabled());
    QCOMPARE(browsers->currentIndex(), 1);
    QCOMPARE(control<QLabel>(form, "Label_Browser")->buddy(), browsers);
}

void TestBrowserChoice::choiceRemembered_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("shown"); // 0 Chromium, 1 light
    // The default depends on the machine, so it is asked for rather than written down. The row
    // with nothing stored and the one with an unknown value both expect it.
    const int byDefault = defaultBrowserKind() == BrowserKind::Chromium ? 0 : 1;
    QTest::newRow("none stored: Chromium when one is found") << QByteArray() << byDefault;
    QTest::newRow("light stored") << "[browser]\nkind=light\n"_ba << 1;
    QTest::newRow("chromium stored") << "[browser]\nkind=chromium\n"_ba << 0;
    QTest::newRow("unknown value") << "[browser]\nkind=firefox\n"_ba << byDefault;
}

void TestBrowserChoice::choiceRemembered()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Kestrova.conf"_s);
    if (!stored.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    {
        auto browser = std::make_unique<ChosenBrowser>(defaultBrowserKind());
        // Taken before the move; the form owns the browser from the next line on, and the
        // reference stays good until the block ends.
        ChosenBrowser& chosen = *browser;
        TForm1 form(std::move(browser), std::make_unique<RecordingDesktop>());
        form.rememberChoicesIn(std::make_unique<QSettings>(path, QSettings::IniFormat));
        auto* browsers = control<QComboBox>(form, "ComboBox_Browser");
        QCOMPARE(browsers->currentIndex(), shown);
        QCOMPARE(chosen.kind(), shown == 0 ? BrowserKind::Chromium : BrowserKind::Light);
        // Another engine chosen stores no browser the user never picked.
        control<QComboBox>(form, "ComboBox_Engine")->setCurrentIndex(1);
        // Expects the stored word untouched, even one the selector cannot show: for
        // "kind=firefox\n" the text after "kind=" is trimmed to "firefox", which must still be in
        // the file while the selector stands on the default. With nothing stored the key must
        // still be absent.
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(u"browser/kind"_s).toByteArray(),
                 stored.contains("kind=") ? stored.mid(stored.indexOf("kind=") + 5).trimmed() : QByteArray());
        // The user's own pick, the other entry: shown 0 becomes 1, so the light browser takes over
        // at once and "light" is what the file must hold afterwards.
        browsers->setCurrentIndex(1 - shown);
        QCOMPARE(chosen.kind(), shown == 0 ? BrowserKind::Light : BrowserKind::Chromium);
    }
    // Read after the block, when the first form and its QSettings are gone and anything pending
    // has been written out.
    const QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.value(u"browser/kind"_s).toString(), shown == 0 ? u"light"_s : u"chromium"_s);
    TForm1 again(std::make_unique<ChosenBrowser>(defaultBrowserKind()), std::make_unique<RecordingDesktop>());
    again.rememberChoicesIn(std::make_unique<QSettings>(path, QSettings::IniFormat));
    QCOMPARE(control<QComboBox>(again, "ComboBox_Browser")->currentIndex(), 1 - shown);
}

void TestBrowserChoice::commandLineChoiceNotStored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Kestrova.conf"_s);
    // A temporary QSettings, destroyed at the end of the statement, so the value is in the file
    // before the form reads it.
    QSettings(path, QSettings::IniFormat).setValue(u"browser/kind"_s, u"chromium"_s);
    auto browser = std::make_unique<ChosenBrowser>(BrowserKind::Chromium);
    ChosenBrowser& chosen = *browser;
    TForm1 form(std::move(browser), std::make_unique<RecordingDesktop>());
    form.rememberChoicesIn(std::make_unique<QSettings>(path, QSettings::IniFormat));
    form.useBrowserForThisRun(BrowserKind::Light);
    QCOMPARE(chosen.kind(), BrowserKind::Light);
    QCOMPARE(control<QComboBox>(form, "ComboBox_Browser")->currentIndex(), 1);
    // Changing the speed is a choice to be stored, made while the selector shows the light
    // browser. The file must still say chromium, so the choice for this run does not slip in along
    // with another one.
    control<QComboBox>(form, "ComboBox_WangSu")->setCurrentIndex(0);
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(u"browser/kind"_s).toString(), u"chromium"_s);
}

void TestBrowserChoice::drivenAsAUser_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("status");
    QTest::newRow("Chromium: five pages") << 0 << ScriptedEngine::pages << u"查询完毕..."_s;
    QTest::newRow("light: page 1 again") << 1 << 1 << u"搜索引擎未提供更多页面"_s;
}

void TestBrowserChoice::drivenAsAUser()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(int, entry);
    QFETCH(int, pages);
    QFETCH(QString, status);
    if (entry == 0 && !m_unusable.isEmpty())
        QSKIP(qPrintable(m_unusable));
    ChoiceWindow window;
    // Opened on the browser the row does not want, so search() has to switch it with the keyboard.
    // For entry 0 the window starts on the light browser, at index 1, and one key press brings
    // Chromium.
    QVERIFY(window.open(entry == 0 ? BrowserKind::Light : BrowserKind::Chromium));
    QVERIFY(window.search(entry));
    QStringList expected;
    // One page after another, in page order. The light row expects the rows of page 1 once, though
    // the engine serves that page again.
    for (int page = 1; page <= pages; ++page)
        expected << ScriptedEngine::rowsOf(page);
    QCOMPARE(window.form->session().results().lines(), expected);
    QCOMPARE(control<QLabel>(*window.form, "StatusBar1Panel0")->text(), status);
    QCOMPARE(window.engine.server.requestCount("/"), 1); // the engine's home page first
}

void TestBrowserChoice::fallbackSaidOnTheSelector()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    const QByteArray named = qgetenv("KESTROVA_CHROMIUM");
    // Set before the window exists, and the guard above the window is destroyed after it, so the
    // window sees this path for its whole life. The guard also runs when a failed check returns
    // early.
    qputenv("KESTROVA_CHROMIUM", "/nonexistent/chromium");
    const auto restore = qScopeGuard([&] { qputenv("KESTROVA_CHROMIUM", named); });
    ChoiceWindow window;
    QVERIFY(window.open(BrowserKind::Chromium));
    QVERIFY(window.search(0));
    // The rows of page 1 alone, as in the light row of drivenAsAUser: the search goes on without
    // Chromium instead of failing.
    QCOMPARE(window.form->session().results().lines(), ScriptedEngine::rowsOf(1));
    auto* browsers = control<QComboBox>(*window.form, "ComboBox_Browser");
    QCOMPARE(browsers->toolTip(), BrowserTexts::fallback(BrowserTexts::chromiumNotFound()));
    QCOMPARE(browsers->currentIndex(), 0); // still the choice; the light browser stands in
}

QTEST_MAIN(TestBrowserChoice)
#include "tst_browserchoice.moc"
