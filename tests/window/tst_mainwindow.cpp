// The main window as stored: every control with its place, text and font, the fixed window, the hidden
// controls, the theme and the error report; and one search through the window against a local server.
#include "WindowTestKit.h"

#include "LocalHttpServer.h"
#include "ManualPageTimer.h"
#include "browser/NetworkBrowser.h"
#include "search/EncodeQuery.h"
#include "search/PageTimer.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"
#include "window/BuildValues.h"
#include "window/StatusPanel.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

namespace {

// The form with its three collaborators replaced by doubles, built anew by the tests that need it.
// The unique_ptrs hand desktop, browser and timer to the form, which owns them from then on; the
// raw pointers stay behind so that a test can drive the doubles and read what they recorded, and
// are good for as long as the form lives. The members must stand before form, because members are
// initialized in the order of declaration and form's initializer reads them.
struct Window
{
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    test::FakeBrowser* browser = new test::FakeBrowser;
    test::ManualPageTimer* timer = new test::ManualPageTimer;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::unique_ptr<Desktop>(desktop),
                std::unique_ptr<PageTimer>(timer)};
    // The tests register their pages under SearchAddress("search.test", ...), so the form has to
    // search that same host for the fake browser to find them.
    Window() { form.setSearchHost(u"search.test"_s); }
};

// Reads the visible text of a control through whichever class it turns out to be. A kind that is
// not listed, such as the tab widget, gives a null string, which compares equal to the empty text
// its row in controls_data() expects.
QString textOf(const QWidget* widget)
{
    // An image label has no text, so Image1 lands here and gives an empty string.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
        return memo->toPlainText();
    return {};
}

// The control whose name the layout gives, for a focus that may sit on an inner part (a tab bar).
QString controlName(QWidget* widget)
{
    // Climbs from the widget towards the window. Names beginning with "qt_" are those Qt gives its
    // own inner parts: focus on the tab bar of PageControl1 is therefore reported as PageControl1.
    for (; widget; widget = widget->parentWidget())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"_s))
            return widget->objectName();
    // Reached for a null widget too, so a missing focus widget gives an empty name and no crash.
    return {};
}

// The network browser, for an engine on 127.0.0.1 that speaks plain HTTP: the run asks for https, which
// the test server does not offer, so the scheme is swapped on the way in. Everything else is the real
// browser: fetch, parse, links and notifications.
class PlainHttpEngineBrowser : public WebBrowser
{
public:
    // Signals are chained to signals, so the form hears the inner browser as if it were this one.
    // The calls are direct, within one thread, which also lets the bool& of NewWindow2 travel
    // through: what the form writes into it reaches the inner browser.
    PlainHttpEngineBrowser()
    {
        connect(&m_inner, &WebBrowser::DownloadBegin, this, &WebBrowser::DownloadBegin);
        connect(&m_inner, &WebBrowser::NavigateError, this, &WebBrowser::NavigateError);
        connect(&m_inner, &WebBrowser::DownloadComplete, this, &WebBrowser::DownloadComplete);
        connect(&m_inner, &WebBrowser::NewWindow2, this, &WebBrowser::NewWindow2);
    }
    // The id returned is the inner browser's own. The relayed signals carry ids from the same
    // source, so the two can be matched.
    NavigationId Navigate(const QString& address) override
    {
        QString plain = address;
        // The port's colon is part of the prefix, so other addresses, about:blank among them, pass
        // through unchanged.
        if (plain.startsWith(u"https://127.0.0.1:"_s))
            plain.replace(0, 5, u"http"_s);
        return m_inner.Navigate(plain);
    }
    NavigationId documentNavigation() const override { return m_inner.documentNavigation(); }
    bool Busy() const override { return m_inner.Busy(); }
    QString LocationURL() const override { return m_inner.LocationURL(); }
    int linkCount() const override { return m_inner.linkCount(); }
    // Relative links are resolved against the address really fetched, so they come back with http;
    // searchThroughTheWindow() builds its expected rows from an http base for that reason.
    QString href(int index) const override { return m_inner.href(index); }
    QString innerText(int index) const override { return m_inner.innerText(index); }

private:
    NetworkBrowser m_inner;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data fills
// the table for the slot of the same name, which then runs once for each row. The test functions
// build their own form, so none depends on what another left behind. A new test has to be declared
// here to be run.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void tabSheets();
    void storedFontsResolveToInstalledFaces_data();
    void storedFontsResolveToInstalledFaces();
    void windowIsCentredAtItsStoredSize();
    void minimizeAndRestoreKeepLayout();
    void selectorsAndStatusBarAtStart();
    void hiddenControlsAreNeverReached();
    void tabOrder();
    void longPanelTextsAreCutWithTheWholeTextAtHand();
    void everyControlHasATooltip();
    void selectorsNamedForWhatTheyChoose_data();
    void selectorsNamedForWhatTheyChoose();
    void focusDiffersFromTheDefaultButton();
    void keyboardReachesEveryControl_data();
    void keyboardReachesEveryControl();
    void linksOpenFromTheKeyboard_data();
    void linksOpenFromTheKeyboard();
    void everyControlHasAnAccessibleName();
    void newWindowIsRefused();
    void themeAndBanner();
    void errorsEndInTheErrorReport();
    void browserAndTimerReachTheirHandlers();
    void progressThroughAWholeRun();
    void windowGoesDuringARun_data();
    void windowGoesDuringARun();
    void searchThroughTheWindow();
};

// One row for each stored control. Geometry is relative to the parent named in the second column,
// so moving a group box does not change the rows of what it holds.
void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");

    const QString song = u"宋体"_s;
    const QString yahei = u"微软雅黑"_s;
    // One label carries two captions, with the query box and its buttons standing over the blanks.
    // At 12 pixels a full-width character and 6 a space, 7 * 12 + 72 * 6 + 4 * 12 = 564, the width
    // in Label1's row. The blanks run from x 100 to 532, around the controls from 106 to 524, so
    // the number of spaces is part of the layout.
    const QString label1 = u"请输入查询内容"_s + QString(72, u' ') + u"网络速度"_s;
    // The values must be streamed in the order the columns were added, since Qt Test matches them
    // by position and type. The control's name doubles as the row's tag, so a failure names the
    // control.
    auto row = [](const char* name, const char* parent, QRect geometry, const QString& text, const QString& family,
                  int pixels) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry << text << family
                            << pixels;
    };
    row("Image1", "TForm1", {0, 0, 781, 97}, {}, song, 15);
    row("Label3", "TForm1", {638, 7, 32, 15}, u"ver:"_s, song, 15);
    row("Edit_SoftVer", "TForm1", {670, 8, 113, 23}, u"1.0.20130324"_s, song, 15);
    row("PageControl1", "TForm1", {0, 97, 781, 425}, {}, song, 15);
    // The query group has a second row for the engine and the browser selectors.
    row("GroupBox3", "TabSheet1", {0, 0, 773, 89}, {}, song, 15);
    row("Label1", "GroupBox3", {16, 26, 564, 12}, label1, song, 12);
    row("Button_Search1", "GroupBox3", {374, 20, 72, 25}, u"查询"_s, song, 12);
    row("Button_Stop", "GroupBox3", {452, 20, 72, 25}, u"停止"_s, song, 12);
    // This button is hidden in the running window but keeps its place;
    // selectorsAndStatusBarAtStart() checks that it is not shown.
    row("Button_Search2", "GroupBox3", {289, 46, 75, 25}, u"二次查询"_s, song, 15);
    row("ComboBox_Search", "GroupBox3", {106, 22, 262, 23}, {}, song, 15);
    row("ComboBox_WangSu", "GroupBox3", {588, 22, 63, 23}, u"中等"_s, song, 15);
    row("Label_Engine", "GroupBox3", {16, 59, 50, 12}, u"搜索引擎"_s, song, 12);
    // Starts at y 89, where GroupBox3 ends, and 89 + 305 = 394 fills the page height that
    // tabSheets() checks. A change to the height of one group has to be made up in the other.
    row("GroupBox2", "TabSheet1", {0, 89, 773, 305}, u"资源列表 准确的关键词可以查询到优质的结果."_s, song, 12);
    row("Label_Filter", "GroupBox2", {8, 20, 30, 14}, u"筛选"_s, song, 12);
    row("Edit_Filter", "GroupBox2", {40, 15, 360, 22}, {}, song, 12);
    // The one row with the sans face and 16 pixels. The list leaves 2 pixels of its group free at
    // the left, the right and the bottom: 2 + 769 = 771 of 773, and 40 + 263 = 303 of 305.
    row("ListBox_Title", "GroupBox2", {2, 40, 769, 263}, {}, yahei, 16);
    row("GroupBox1", "TabSheet2", {0, 0, 773, 394}, {}, song, 12);
    row("Label5", "GroupBox1", {104, 64, 108, 12}, u"Kestrova"_s, song, 12);
    // Labels other than Label1 grow to fit their text, as the platform's do: only their size may differ.
    row("Label6", "GroupBox1", {104, 88, 138, 12}, u"Pellinor "_s + build::HomeSiteDomain, song, 12);
    // Taken from the build values, so the expected text follows them when they change.
    row("Label7", "GroupBox1", {104, 112, 90, 12}, build::ContactMail, song, 12);
    row("Memo1", "GroupBox1", {104, 144, 481, 185}, {}, song, 12);
    row("Button1", "TForm1", {539, 526, 75, 25}, u"升级"_s, song, 15);
    row("Button3", "TForm1", {621, 526, 75, 25}, u"关于"_s, song, 15);
    row("Button4", "TForm1", {702, 526, 75, 25}, u"退出"_s, song, 15);
    row("Label2", "TForm1", {123, 534, 45, 15}, u"Varnaby"_s, song, 15);
    row("Label4", "TForm1", {219, 534, 120, 15}, u"更多免费实用软件"_s, song, 15);
    // 561 + 19 = 580, the height of the window: the bar closes it at the bottom.
    row("StatusBar1", "TForm1", {0, 561, 781, 19}, {}, song, 15);
    // Its left edge, 789, lies beyond the stored window width of 781.
    // hiddenControlsAreNeverReached() relies on this for the queue and the browser.
    row("ListBox_Link", "TForm1", {789, 20, 486, 58}, {}, song, 15);
    row("WebBrowser1", "TForm1", {789, 8, 499, 140}, {}, song, 15);
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixels);

    Window window;
    // The search goes through all levels below the form, so the parent is compared separately
    // afterwards.
    auto* widget = window.form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // Image1 is a QLabel as well, but its name does not start with "Label", so it is held to its
    // exact geometry like the other controls. Label1 is named as the exception because its width
    // is what spreads its two captions.
    if (qobject_cast<QLabel*>(widget) && name.startsWith(u"Label"_s) && name != u"Label1") {
        QCOMPARE(widget->pos(), geometry.topLeft());
        QVERIFY(widget->height() >= geometry.height());
        // At least the stored size and at least what the text needs: Label4 must stand at (219,
        // 534) and may be wider than 120, but its text must not be cut.
        QVERIFY(widget->height() >= widget->sizeHint().height());
        QVERIFY(widget->width() >= geometry.width());
        QVERIFY(widget->width() >= widget->sizeHint().width());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
    QCOMPARE(textOf(widget), text);
    QCOMPARE(widget->font().family(), family);
    // pixelSize() is -1 for a font set in points, so this also checks that the sizes are given in
    // pixels and do not vary with the screen's resolution.
    QCOMPARE(widget->font().pixelSize(), pixels);
}

void TestMainWindow::tabSheets()
{
    Window window;
    // The tab widget lays out its pages when it is shown; the page size checked at the end depends
    // on that.
    window.form.show();
    auto* pages = control<QTabWidget>(window.form, "PageControl1");
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->widget(0)->objectName(), u"TabSheet1"_s);
    QCOMPARE(pages->tabText(0), u"查询选项"_s);
    QCOMPARE(pages->widget(1)->objectName(), u"TabSheet2"_s);
    QCOMPARE(pages->tabText(1), u"关于我们"_s);
    // The group boxes are placed for a page of 773x394; the theme gives the page exactly that.
    QCOMPARE(pages->widget(0)->size(), QSize(773, 394));
}

// Three controls stand for the three fonts in use: the window's, the small one and the result
// list's.
void TestMainWindow::storedFontsResolveToInstalledFaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("faces");
    // The serif one first, as the platform's configuration picks it for Chinese; a sans one where none is there.
    const QStringList serif{u"SimSun"_s, u"Noto Serif CJK SC"_s, u"AR PL UMing CN"_s, u"WenQuanYi Micro Hei"_s};
    // Any face in the list passes; the order within it is not checked.
    const QStringList sans{u"Microsoft YaHei"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s, u"AR PL UMing CN"_s};
    QTest::newRow("window font") << u"Button4"_s << serif;
    QTest::newRow("small font") << u"Label1"_s << serif;
    QTest::newRow("result list") << u"ListBox_Title"_s << sans;
}

void TestMainWindow::storedFontsResolveToInstalledFaces()
{
    QFETCH(QString, name);
    QFETCH(QStringList, faces);

    Window window;
    auto* widget = window.form.findChild<QWidget*>(name);
    QVERIFY(widget);
    // A QFont tells what was asked for, QFontInfo what was found. The names 宋体 and 微软雅黑 may not be
    // installed, so the family that was really matched is the one compared.
    const QFontInfo resolved(widget->font());
    QVERIFY2(faces.contains(resolved.family()), qPrintable(resolved.family()));
    // A face that exists only in fixed sizes would resolve to a neighbouring size and upset the
    // layout.
    QCOMPARE(resolved.pixelSize(), widget->font().pixelSize());
}

void TestMainWindow::windowIsCentredAtItsStoredSize()
{
    Window window;
    QCOMPARE(window.form.windowTitle(), u"Kestrova"_s);
    QCOMPARE(window.form.size(), QSize(781, 580));
    // Measured before the window is shown, so a window manager has had no chance to move it.
    const QRect desktop = window.form.screen()->availableGeometry();
    // One pixel of tolerance, because an odd width cannot be centred exactly on an even one: 781
    // on a desktop of 1920 leaves 569.5 on each side.
    QVERIFY(qAbs(window.form.geometry().center().x() - desktop.center().x()) <= 1);
    QVERIFY(qAbs(window.form.geometry().center().y() - desktop.center().y()) <= 1);

    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    // The stored size is the smallest; the window grows and can be maximized.
    QCOMPARE(window.form.minimumSize(), QSize(781, 580));
    // A window without a limit has Qt's very large default maximum; anything above 4000 tells it
    // from one held to its stored size.
    QVERIFY(window.form.maximumWidth() > 4000 && window.form.maximumHeight() > 4000);
    const Qt::WindowFlags flags = window.form.windowFlags();
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    window.form.resize(600, 400);
    // The resize asks for less than the minimum in both directions, and Qt raises it to 781x580.
    QCOMPARE(window.form.size(), QSize(781, 580));
}

void TestMainWindow::minimizeAndRestoreKeepLayout()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    // Keyed by object name, so the named controls need names of their own. Qt's inner parts are
    // left out, as their places are its own affair.
    QHash<QString, QRect> before;
    for (QWidget* child : window.form.findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"_s))
            before.insert(child->objectName(), child->geometry());

    window.form.showMinimized();
    window.form.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    QCOMPARE(window.form.size(), QSize(781, 580));
    // Geometries are relative to the parent, so the comparison holds wherever the window comes
    // back on the screen.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(window.form.findChild<QWidget*>(it.key())->geometry(), it.value());
}

void TestMainWindow::selectorsAndStatusBarAtStart()
{
    Window window;
    window.form.show();
    auto* speed = control<QComboBox>(window.form, "ComboBox_WangSu");
    QVERIFY(!speed->isEditable());
    QCOMPARE(speed->count(), 3);
    QCOMPARE(speed->itemText(0), u"极快"_s);
    QCOMPARE(speed->itemText(1), u"中等"_s);
    QCOMPARE(speed->itemText(2), u"很慢"_s);
    // Index 1 is "中等", the text controls_data() expects in this box at the start.
    QCOMPARE(speed->currentIndex(), 1);

    auto* query = control<QComboBox>(window.form, "ComboBox_Search");
    QVERIFY(query->isEditable());
    QCOMPARE(query->count(), 0);
    QCOMPARE(query->currentText(), QString());

    QVERIFY(!control<QPushButton>(window.form, "Button_Search2")->isVisible());
    QVERIFY(control<QLineEdit>(window.form, "Edit_SoftVer")->isReadOnly());
    // Read-only and without a frame, the version field looks like a label while its text can still
    // be selected and copied.
    QVERIFY(!control<QLineEdit>(window.form, "Edit_SoftVer")->hasFrame());
    QCOMPARE(control<QLabel>(window.form, "Label2")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(control<QLabel>(window.form, "Label4")->cursor().shape(), Qt::PointingHandCursor);

    // The form keeps the timer it was given as a child under this name, which is how the tests
    // find it. It must not run before a search has loaded a page.
    auto* timer = window.form.findChild<PageTimer*>(u"Timer1"_s);
    QVERIFY(timer);
    QVERIFY(!timer->isEnabled());

    auto* panel0 = control<QLabel>(window.form, "StatusBar1Panel0");
    auto* panel1 = control<QLabel>(window.form, "StatusBar1Panel1");
    QCOMPARE(panel0->width(), 180);
    QCOMPARE(panel0->text(), QString());
    QCOMPARE(panel1->text(), u"Pellinor QQ群:"_s + build::ChatGroupNumber);
    // Panel 0 is 180 wide and starts at 0, so the tally starts right after it.
    QCOMPARE(panel1->x(), 180);
    // The tally keeps its place after panel 0; the run's own panel takes the rest of the bar.
    auto* run = control<QLabel>(window.form, "StatusBar1Run");
    QCOMPARE(run->text(), QString());
    // QRect::right() is the last column inside the rectangle, so the next free one is right() + 1.
    QCOMPARE(run->x(), panel1->geometry().right() + 1);
    // 780 is the last column of a bar 781 wide.
    QVERIFY(run->geometry().right() <= 780);
    QVERIFY(run->width() > 300);
}

void TestMainWindow::hiddenControlsAreNeverReached()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    for (const char* name : {"ListBox_Link", "WebBrowser1"}) {
        auto* widget = control<QWidget>(window.form, name);
        // Place and visibility are both checked because the window can grow: at a width of 1600
        // the left edge at 789 lies inside it, and then only being hidden keeps these controls out
        // of sight.
        QVERIFY2(!widget->geometry().intersects(window.form.rect()), name);
        QVERIFY2(!widget->isVisible(), name);
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        const QPoint inside = widget->geometry().topLeft();
        // childAt() gives null for a point outside the window, which passes; a different widget at
        // that point passes as well.
        QVERIFY(!window.form.childAt(inside) || window.form.childAt(inside) != widget);
    }
}

void TestMainWindow::tabOrder()
{
    Window window;
    window.form.show();
    // Key events go to the focus widget, and that is null until the window is active. Without this
    // and the wait below, the first keyClick would have no target.
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    control<QTabWidget>(window.form, "PageControl1")->setFocus(Qt::TabFocusReason);

    QStringList visited{controlName(QApplication::focusWidget())};
    // A bound above the 15 stops expected, so a chain that never returns to its start ends the
    // loop and fails the comparison instead of hanging.
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = controlName(QApplication::focusWidget());
        // Names are compared, not widgets, since the focus within PageControl1 sits on its tab
        // bar.
        if (name == visited.first())
            break;
        visited.append(name);
    }
    // As the eye reads the window: the tabs, the query row and the selectors, the filter and the list, the
    // bottom row, then the banner and the version above. The hidden second-search button, the queue and the
    // browser are skipped; the about page is not shown; the stop button waits, disabled, for a run.
    QCOMPARE(visited, (QStringList{u"PageControl1"_s, u"ComboBox_Search"_s, u"Button_Search1"_s, u"ComboBox_WangSu"_s,
                                   u"ComboBox_Engine"_s, u"ComboBox_Browser"_s, u"Edit_Filter"_s, u"ListBox_Title"_s,
                                   u"Label2"_s, u"Label4"_s, u"Button1"_s, u"Button3"_s, u"Button4"_s, u"Image1"_s,
                                   u"Edit_SoftVer"_s}));
    // The window opens with the focus in the query box, "查询" one Tab away, "停止" the next during a run.
    Window fresh;
    // A second window is needed because the walk above has already moved the focus in the first.
    fresh.form.show();
    QApplication::setActiveWindow(&fresh.form);
    QVERIFY(QTest::qWaitForWindowActive(&fresh.form));
    QCOMPARE(controlName(QApplication::focusWidget()), u"ComboBox_Search"_s);
    // A page without links is enough: the run only has to be under way for the stop button to be
    // enabled.
    fresh.browser->setPage(SearchAddress(u"search.test"_s, u"a"_s), {});
    QTest::keyClicks(QApplication::focusWidget(), u"a"_s);
    // Return in the query box starts the search, so this also covers the path through the
    // keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(control<QPushButton>(fresh.form, "Button_Stop")->isEnabled());
    control<QPushButton>(fresh.form, "Button_Search1")->setFocus(Qt::TabFocusReason);
    // Tab passes over disabled controls. The same key that skipped Button_Stop in the walk above
    // must stop at it now that a run has enabled it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(controlName(QApplication::focusWidget()), u"Button_Stop"_s);
}

void TestMainWindow::longPanelTextsAreCutWithTheWholeTextAtHand()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    auto* panel0 = control<StatusPanel>(window.form, "StatusBar1Panel0");
    auto* run = control<StatusPanel>(window.form, "StatusBar1Run");
    // The status is set directly, without a run, so the lengths of the texts are under the test's
    // control.
    StatusLine& status = window.form.session().status();
    // A text longer than 180 pixels widens panel 0, up to two fifths of the bar, and the run's panel gives way.
    status.setActivity(u"查询失败：服务器错误 503"_s, u"https://search.test/\n503"_s);
    QVERIFY(panel0->width() > 180);
    QCOMPARE(panel0->text(), u"查询失败：服务器错误 503"_s);
    QVERIFY(!panel0->geometry().intersects(run->geometry()));
    // Beyond that it is cut, and the whole text leads the tooltip, before the detail, and is the name.
    const QString longer = u"查询失败："_s + QString(30, u'长');
    // 35 full-width characters: even at 12 pixels each they need 420, well beyond the room allowed
    // below.
    status.setActivity(longer, u"detail"_s);
    // Two fifths of 781 is 312 in whole numbers; the one added pixel allows for rounding.
    QVERIFY(panel0->width() <= window.form.width() * 2 / 5 + 1);
    QVERIFY(panel0->text().endsWith(u'…'));
    QCOMPARE(panel0->toolTip(), longer + u"\ndetail"_s);
    // A screen reader gets the uncut text, although the label's own text now ends in an ellipsis.
    QCOMPARE(panel0->accessibleName(), longer);
    QCOMPARE(panel0->accessibleDescription(), u"detail"_s);
    // A wider window gives the text its room back.
    window.form.resize(1600, 700);
    // At 1600 the limit rises to 640 pixels. The new layout may arrive through the event loop,
    // hence the retry.
    QTRY_VERIFY(!panel0->isElided());
    QCOMPARE(panel0->text(), longer);
    // Once the text is shown whole, the tooltip drops it and keeps the detail alone.
    QCOMPARE(panel0->toolTip(), u"detail"_s);
}

void TestMainWindow::everyControlHasATooltip()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    // Names are collected and checked once at the end, so one failing run lists every control that
    // lacks a tooltip.
    QStringList bare;
    for (QWidget* widget : window.form.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // A control that cannot take the focus is passed over, so plain labels need no tooltip
        // here.
        if (name.isEmpty() || name.startsWith(u"qt_"_s) || !widget->isVisible() || widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (widget->toolTip().trimmed().isEmpty())
            bare << name;
    }
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(u", "_s)));
    // The tooltip says what the control's description says.
    for (const char* name :
         {"ComboBox_Search", "Button_Search1", "ComboBox_WangSu", "ComboBox_Engine", "Edit_Filter"}) {
        auto* widget = control<QWidget>(window.form, name);
        QCOMPARE(widget->toolTip(), widget->accessibleDescription());
    }
}

void TestMainWindow::selectorsNamedForWhatTheyChoose_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("speed") << u"ComboBox_WangSu"_s << u"网络速度"_s;
    QTest::newRow("engine") << u"ComboBox_Engine"_s << u"搜索引擎"_s;
    QTest::newRow("browser") << u"ComboBox_Browser"_s << u"浏览器"_s;
}

void TestMainWindow::selectorsNamedForWhatTheyChoose()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    auto* box = control<QComboBox>(window.form, qPrintable(name));
    // The interface belongs to Qt's accessibility cache and must not be deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::ComboBox);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Value), box->currentText());
    QCOMPARE(accessible->text(QAccessible::Description), box->accessibleDescription());
    // The remainder wraps the last entry round to the first: for the speed box 1 becomes 2 of 3.
    // The value has to follow the choice while the name stays, so a box named after its current
    // entry would fail.
    box->setCurrentIndex((box->currentIndex() + 1) % box->count());
    QCOMPARE(accessible->text(QAccessible::Value), box->currentText());
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    // Its list is reachable, and it can be opened.
    QCOMPARE(accessible->childCount(), 1);
    QCOMPARE(accessible->child(0)->object(), box->view());
    QVERIFY(accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // The popup may open with a delay, so its visibility is waited for.
    QTRY_VERIFY(box->view()->isVisible());
    box->hidePopup();
}

void TestMainWindow::focusDiffersFromTheDefaultButton()
{
    Window window;
    window.form.show();
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    auto* search = control<QPushButton>(window.form, "Button_Search1");
    auto* about = control<QPushButton>(window.form, "Button3");
    // The query box has the focus: "查询" is the default button, without the focus.
    QVERIFY(search->isDefault());
    QVERIFY(!search->hasFocus());
    const QImage defaultLook = search->grab().toImage();
    // Taken while the button has neither the focus nor the default role, so it must come before
    // the setFocus() below.
    const QImage plain = about->grab().toImage();
    about->setFocus(Qt::TabFocusReason);
    const QImage focusLook = about->grab().toImage();
    // The rim's middle on the left edge, below the rounded corner.
    const auto rim = [](const QImage& image) { return image.pixelColor(0, image.height() / 2); };
    QVERIFY2(rim(focusLook) != rim(defaultLook), qPrintable(rim(focusLook).name() + u' ' + rim(defaultLook).name()));
    QVERIFY(rim(focusLook) != rim(plain));
    QVERIFY(rim(defaultLook) != rim(plain));
    // The focus on the default button itself shows as the focus.
    search->setFocus(Qt::TabFocusReason);
    // When one button is both the default and the focused one, the colour of the focus has to win.
    QCOMPARE(rim(search->grab().toImage()), rim(focusLook));
}

void TestMainWindow::keyboardReachesEveryControl_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("query page") << 0;
    QTest::newRow("about page") << 1;
}

void TestMainWindow::keyboardReachesEveryControl()
{
    QFETCH(int, page);

    Window window;
    window.form.show();
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    auto* pages = control<QTabWidget>(window.form, "PageControl1");
    // The page is switched first and the focus set afterwards, so the walk starts from the tabs of
    // the page under test.
    pages->setCurrentIndex(page);
    pages->setFocus(Qt::TabFocusReason);
    QSet<QString> reached;
    // More steps than the query page has stops, and no early end: going round twice does no harm
    // to a set. A control that kept the Tab key for itself, as a text editor does by default,
    // would hold the focus and leave those after it unreached.
    for (int step = 0; step < 40; ++step) {
        reached.insert(controlName(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    // Everything visible that a mouse can use: inputs, buttons, lists, the tabs, the link labels, the banner.
    QStringList missed;
    for (QWidget* widget : window.form.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // A disabled control (the stop button between runs) takes no focus until it is enabled.
        if (name.isEmpty() || name.startsWith(u"qt_"_s) || !widget->isVisible() || !widget->isEnabled())
            continue;
        // The hand cursor is what marks the link labels and the banner as usable, since they are
        // of no input class. A new clickable label needs that cursor to be covered here.
        const bool usable = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                            qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTabWidget*>(widget) ||
                            widget->cursor().shape() == Qt::PointingHandCursor;
        if (usable && !reached.contains(name))
            missed.append(name);
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u", "_s)));
    // The opposite check: the controls meant to stay hidden must not turn up in the chain.
    QVERIFY(!reached.contains(u"ListBox_Link"_s) && !reached.contains(u"WebBrowser1"_s) &&
            !reached.contains(u"Button_Search2"_s));
}

void TestMainWindow::linksOpenFromTheKeyboard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("address");

    // The part of the address after "qq=tamsolo" is the version shown in Edit_SoftVer, so a new
    // version changes both expectations.
    const QString tag = u"qq=tamsolo1.0.20130324"_s;
    // Qt has separate codes for Return and for the keypad's Enter. Together with Space, the three
    // rows take one key each.
    QTest::newRow("Varnaby, Enter") << u"Label2"_s << int(Qt::Key_Return) << build::SiblingSiteUrl + u"/?"_s + tag;
    QTest::newRow("more software, Space")
        << u"Label4"_s << int(Qt::Key_Space) << build::HomeSiteUrl + u"/XiaZai/?cls=12&"_s + tag;
    QTest::newRow("banner, keypad Enter") << u"Image1"_s << int(Qt::Key_Enter) << build::BannerSiteUrl + u"/?"_s + tag;
}

void TestMainWindow::linksOpenFromTheKeyboard()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(QString, address);

    Window window;
    window.form.show();
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    // The search button is the default one: Enter on a link must open the link, not search.
    control<QComboBox>(window.form, "ComboBox_Search")->setFocus();
    auto* link = control<QWidget>(window.form, qPrintable(name));
    link->setFocus(Qt::TabFocusReason);
    QVERIFY(link->hasFocus());
    QTest::keyClick(link, Qt::Key(key));
    // The whole list is compared, so a key press that opened the link twice would fail too.
    QCOMPARE(window.desktop->opened, QList<QUrl>{QUrl(address)});
    // Nothing was navigated, so the key did not also press the default search button.
    QVERIFY(window.browser->navigations().isEmpty());
    // The banner shows its focus with a ring over the picture, gone once the focus moves on.
    auto* ring = window.form.findChild<QWidget*>(u"Image1FocusRing"_s);
    // The ring belongs to the banner: in the rows for the two labels it must stay hidden.
    QCOMPARE(ring->isVisible(), name == u"Image1");
    control<QWidget>(window.form, "Button4")->setFocus(Qt::TabFocusReason);
    QVERIFY(!ring->isVisible());
}

void TestMainWindow::everyControlHasAnAccessibleName()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    QStringList unnamed;
    QList<QWidget*> widgets = window.form.findChildren<QWidget*>();
    // findChildren() does not include the form itself, which needs a name as well.
    widgets.prepend(&window.form);
    for (QWidget* widget : std::as_const(widgets)) {
        const QString name = widget->objectName();
        // The focus ring is mere decoration over the banner and is exempt.
        if (name.isEmpty() || name.startsWith(u"qt_"_s) || name == u"Image1FocusRing")
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(accessible, qPrintable(name));
        // A status panel's name is its text, empty before the first search: its description says what it is.
        if (accessible->text(QAccessible::Name).trimmed().isEmpty() &&
            accessible->text(QAccessible::Description).trimmed().isEmpty())
            unnamed.append(name);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    // What cannot be read from a picture or a box is named.
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QWidget>(window.form, "Image1"))->text(QAccessible::Name),
             u"Kestrova 横幅"_s);
    // The selectors are announced by these names on every platform (selectorsNamedForWhatTheyChoose); the
    // label names the query box as its buddy.
    QCOMPARE(control<QComboBox>(window.form, "ComboBox_WangSu")->accessibleName(), u"网络速度"_s);
    // The buddy is what ties the caption to the box; without it the label would be text standing
    // next to an unnamed input.
    QCOMPARE(control<QLabel>(window.form, "Label1")->buddy(), control<QWidget>(window.form, "ComboBox_Search"));
    QCOMPARE(control<QComboBox>(window.form, "ComboBox_Engine")->accessibleName(), u"搜索引擎"_s);
    QCOMPARE(control<QLabel>(window.form, "Label_Engine")->buddy(), control<QWidget>(window.form, "ComboBox_Engine"));
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QWidget>(window.form, "StatusBar1Progress"))
                 ->text(QAccessible::Name),
             u"查询进度"_s);
}

void TestMainWindow::newWindowIsRefused()
{
    Window window;
    bool cancel = false;
    // The argument is a reference, so the form's answer is in cancel as soon as the emit returns.
    // It starts as false: only a handler that really ran can make the check pass.
    emit window.browser->NewWindow2(cancel);
    QVERIFY(cancel);
}

void TestMainWindow::themeAndBanner()
{
    Window window;
    QVERIFY(window.form.styleSheet().contains(u"QPushButton"_s));
    QVERIFY(window.form.styleSheet().contains(u"QTabBar::tab"_s));
    const QPixmap banner = control<QLabel>(window.form, "Image1")->pixmap();
    // The same size as Image1's geometry, so the picture is shown without scaling or cutting.
    QCOMPARE(banner.size(), QSize(781, 97));
    QVERIFY(banner.hasAlphaChannel());
    // The theme reaches the controls: a button is painted in the theme's steel blue, not the platform grey.
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    const QImage button = control<QPushButton>(window.form, "Button4")->grab().toImage();
    // Four pixels in from the left is past the rim and before the centred caption, so the colour
    // read is the button's face.
    const QColor middle = button.pixelColor(4, button.height() / 2);
    // In a grey, red and blue are equal, so a margin of 40 rules out an unstyled button.
    QVERIFY2(middle.blue() > middle.red() + 40, qPrintable(middle.name()));
}

void TestMainWindow::errorsEndInTheErrorReport()
{
    // A queued page the browser refuses to load by hand is no dropped step: the one error report shows it,
    // and the program goes on.
    Window window;
    const QString next = u"https://search.test/search?q=%61&first=11"_s;
    // %61 is the letter a, percent-encoded. The address is expected back character for character,
    // both in the error and in the navigation.
    window.form.session().pageQueue().append(next);
    auto* queue = control<QListView>(window.form, "ListBox_Link");
    // The double-click handler is called directly, with no mouse position, so a row has to be made
    // current first.
    queue->setCurrentIndex(queue->model()->index(0, 0));
    window.browser->setNavigateFails(true);
    window.form.ListBox_LinkDblClick();
    QCOMPARE(window.desktop->errors, QStringList{u"navigation refused: "_s + next});
    window.browser->setNavigateFails(false);
    window.form.ListBox_LinkDblClick();
    // Still the one error from the first try: the second raised none.
    QCOMPARE(window.desktop->errors.size(), 1);
    // The refused try left no entry here, so the address stands once, from the second try, which
    // also shows that the refusal did not use up the queued page.
    QCOMPARE(window.browser->navigations(), QStringList{next});
    window.browser->finishNavigation();
    QCOMPARE(control<QLabel>(window.form, "StatusBar1Panel0")->text(), u"查询完毕..."_s);
}

void TestMainWindow::browserAndTimerReachTheirHandlers()
{
    Window window;
    auto* timer = window.form.findChild<PageTimer*>(u"Timer1"_s);
    auto& queue = *window.form.findChild<UniqueLineList*>(u"ListBox_LinkLines"_s);
    auto& results = *window.form.findChild<ResultList*>(u"ListBox_TitleLines"_s);
    auto* panel0 = control<QLabel>(window.form, "StatusBar1Panel0");
    // Counts the clicks of the hidden button, to show that a timer tick takes this way into the
    // paging step.
    QSignalSpy clicks(control<QPushButton>(window.form, "Button_Search2"), &QAbstractButton::clicked);
    const QString next = u"https://search.test/search?q=%61&first=11"_s;
    queue.append(next);

    window.browser->setPage(next, {{u"https://soft.example/soft/1.htm"_s, u"one"_s}});
    // Makes the fake log each read of the document, so that the number of walks can be counted
    // below.
    window.browser->setRecordReads(true);

    // A tick clicks the hidden second-search button, whose click is the paging step.
    emit timer->timeout();
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(window.browser->navigations(), QStringList{next});
    // A page leaves the queue when its load starts, not when it ends.
    QCOMPARE(queue.count(), 0);
    // The fake posts its DownloadBegin; until it is delivered the status cannot show the download.
    window.browser->deliverPending();
    QCOMPARE(panel0->text(), u"正在查询..."_s); // the download began

    window.browser->finishNavigation();
    QCOMPARE(results.lines(), QStringList{u"one<|>https://soft.example/soft/1.htm"_s});
    // One report, one walk: nothing else listens to the browser.
    QCOMPARE(window.browser->reads().count(test::FakeBrowser::ReadRecord{test::FakeBrowser::Read::LinkCount, -1}), 1);
    // The run is not over yet at this point: this text closes one page, and the timer is armed
    // even though the queue is already empty.
    QCOMPARE(panel0->text(), u"查询完毕..."_s);
    QVERIFY(timer->isEnabled());

    // The next tick finds the queue empty and ends the run.
    emit timer->timeout();
    QCOMPARE(clicks.count(), 2);
    // The run is closed by loading the blank page, so this navigation follows the one for the
    // queued page.
    QCOMPARE(window.browser->navigations().last(), u"about:blank"_s);
    QVERIFY(!timer->isEnabled());
    QVERIFY(window.desktop->errors.isEmpty());
}

void TestMainWindow::progressThroughAWholeRun()
{
    Window window;
    window.form.show();
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    auto* bar = control<QProgressBar>(window.form, "StatusBar1Progress");
    auto* panel0 = control<QLabel>(window.form, "StatusBar1Panel0");
    auto* panel1 = control<QLabel>(window.form, "StatusBar1Panel1");
    auto* run = control<QLabel>(window.form, "StatusBar1Run");
    QVERIFY(!bar->isVisible()); // before the first search

    // The titles are all alike and the addresses differ, so four links make four results.
    const auto soft = [](int n) { return test::FakeLink{u"https://soft.example/soft/%1.htm"_s.arg(n), u"软件"_s}; };
    // The address counts results, not pages: first=11 opens page 2 and first=21 page 3.
    const auto pager = [](int first) {
        return test::FakeLink{u"https://search.test/search?q=qt&first=%1"_s.arg(first), QString::number(first)};
    };
    window.browser->setPage(SearchAddress(u"search.test"_s, u"qt"_s), {soft(1), pager(11), pager(21)});
    window.browser->setPage(pager(11).href, {soft(2)});
    window.browser->setPage(pager(21).href, {soft(3), soft(4)});
    auto* query = control<QComboBox>(window.form, "ComboBox_Search");
    QTest::keyClicks(query->lineEdit(), u"qt"_s);
    QTest::mouseClick(control<QPushButton>(window.form, "Button_Search1"), Qt::LeftButton);

    // Under way, the run's panel names the engine and the page; the bar moves only forward.
    QVERIFY(bar->isVisible());
    QCOMPARE(run->text(), u"正在载入 Bing 第1页"_s);
    // The starting point for forward(), which compares each value with the one before it.
    int last = bar->value();
    // Takes last by reference and moves it on at each call, so each step is held against the
    // previous one. An unchanged bar passes; one that falls back does not.
    const auto forward = [&] {
        const bool ok = bar->value() >= last;
        last = bar->value();
        return ok;
    };
    window.browser->finishNavigation();
    QCOMPARE(panel0->text(), u"查询完毕..."_s);
    // The total appears once page 1 has been walked and its two page links are queued: 1 + 2 = 3.
    // Before that the panel could name the first page alone.
    QCOMPARE(run->text(), u"等待载入 Bing 第2页 / 共3页"_s);
    QCOMPARE(panel1->text(), u"共[1个资源]"_s);
    QVERIFY(forward());

    // 3000 is the whole wait at the speed chosen by default, so this one advance makes the timer
    // fire; windowGoesDuringARun() checks the same figure.
    window.timer->advance(3000);
    window.browser->deliverPending(); // the download begins from the event loop
    QCOMPARE(panel0->text(), u"正在查询..."_s);
    QCOMPARE(run->text(), u"正在载入 Bing 第2页 / 共3页"_s);
    window.browser->finishNavigation();
    QVERIFY(forward());
    window.timer->advance(3000);
    // The run's panel changes as the load is asked for, before DownloadBegin has been delivered.
    QCOMPARE(run->text(), u"正在载入 Bing 第3页 / 共3页"_s);
    window.browser->finishNavigation();
    QVERIFY(forward());
    // Full already with the last page walked, before the tick that ends the run.
    QCOMPARE(bar->value(), bar->maximum());
    // One result from page 1, one from page 2 and two from page 3.
    QCOMPARE(panel1->text(), u"共[4个资源]"_s);

    // The tick that finds the queue empty ends the run: the bar goes, and the panel says how it ended
    // until the next search.
    window.timer->advance(3000);
    QVERIFY(!bar->isVisible());
    // The end of the blank page is reported like any other load. It must neither bring the bar
    // back nor count as a fourth page in the summary below.
    window.browser->finishNavigation(); // the blank page
    QVERIFY(!bar->isVisible());
    QCOMPARE(panel0->text(), u"查询完毕..."_s);
    QCOMPARE(run->text(), u"查询结束：载入 3 页，找到 4 个资源"_s);
    QCOMPARE(run->accessibleName(), run->text());
    QCOMPARE(panel1->text(), u"共[4个资源]"_s);
    QVERIFY(control<QPushButton>(window.form, "Button_Search1")->isEnabled());

    // The three texts stand side by side in the status bar, none over another.
    QCOMPARE(bar->parentWidget()->objectName(), u"StatusBar1"_s);
    QVERIFY(!panel0->geometry().intersects(panel1->geometry()));
    QVERIFY(!panel1->geometry().intersects(run->geometry()));
    QVERIFY(run->parentWidget()->rect().contains(run->geometry()));
    QVERIFY(window.desktop->errors.isEmpty());
}

// A browser that reports its load as done when it is destroyed, as one that aborts a load may.
class BrowserReportingAtItsEnd : public test::FakeBrowser
{
public:
    // Emitted from the most derived destructor, while the FakeBrowser part and the connections are
    // still there: a handler still connected to the browser would run now, in the middle of the
    // form's destruction.
    ~BrowserReportingAtItsEnd() override { emit DownloadComplete(pendingNavigation()); }
};

// The three states a run can be caught in: waiting for the browser, waiting for the timer, and
// busy in its own code.
void TestMainWindow::windowGoesDuringARun_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("a result page loading") << u"loading"_s;
    QTest::newRow("between two pages") << u"between"_s;
    QTest::newRow("inside a walk") << u"walk"_s;
}

void TestMainWindow::windowGoesDuringARun()
{
    QFETCH(QString, when);
    // The run is stopped before what it walks and pages through goes, and nothing the browser or the timer
    // says on their way out reaches a handler.
    auto* browser = new BrowserReportingAtItsEnd;
    auto* timer = new test::ManualPageTimer;
    // Held by a pointer, so the test decides when the window goes, even from within one of its own
    // calls.
    auto form = std::make_unique<TForm1>(std::unique_ptr<WebBrowser>(browser),
                                         std::make_unique<test::RecordingDesktop>(), std::unique_ptr<PageTimer>(timer));
    form->setSearchHost(u"search.test"_s);
    form->show();
    const auto soft = [](int n) { return test::FakeLink{u"https://soft.example/soft/%1.htm"_s.arg(n), u"软件"_s}; };
    const QString next = u"https://search.test/search?q=qt&first=11"_s;
    // The link to page 2 stands between results, so the walk has both kinds of link still before
    // it when it is interrupted.
    browser->setPage(SearchAddress(u"search.test"_s, u"qt"_s), {soft(1), {next, u"2"_s}, soft(2), soft(3)});
    browser->setPage(next, {soft(4), soft(5), soft(6)});
    bool gone = false;
    // A QPointer turns null when its object is destroyed, which is how the checks at the end see
    // that the list and the timer went with the form.
    QPointer<QObject> results = form->findChild<ResultList*>(u"ListBox_TitleLines"_s);
    QPointer<QObject> pageTimer = timer;

    control<QComboBox>(*form, "ComboBox_Search")->setEditText(u"qt"_s);
    form->Button_Search1Click();
    if (when == u"loading") {
        form.reset();
    } else if (when == u"between") {
        browser->finishNavigation();
        QVERIFY(timer->isEnabled());
        // The timer is armed with its full wait, so the form is destroyed with a tick outstanding.
        QCOMPARE(timer->remaining(), 3000);
        form.reset();
    } else {
        // The walk's first event pump delivers the window's end.
        QTimer::singleShot(0, [&] {
            form.reset();
            gone = true;
        });
        // The form is destroyed while this call is still on the stack. Neither browser nor timer
        // may be touched after it.
        browser->finishNavigation();
        // True only if the walk let events through; otherwise the row would pass without having
        // tested anything.
        QVERIFY(gone);
    }
    QVERIFY(!form);
    QVERIFY(!results);
    QVERIFY(!pageTimer);
    // Delivers what was still posted when the form went, so a late call into it would show up
    // inside this test.
    QCoreApplication::processEvents();
}

void TestMainWindow::searchThroughTheWindow()
{
    test::LocalHttpServer engine;
    // Plain HTTP, which is why this test needs PlainHttpEngineBrowser and can run without a TLS
    // backend.
    QVERIFY(engine.listen());
    const QString base = u"http://127.0.0.1:"_s + QString::number(engine.port());
    // Five links, three results. 1.htm and 2.HTML count, whatever the case of the path; 3.php is
    // no article page; the fourth equals the first once case is ignored; 4.htm counts despite its
    // empty title. Of the two page links, the one with first=11 is expected in the queue, and the
    // one with FIRST=21 is not.
    engine.route("/search", test::HttpResponse::html(QStringLiteral(R"(<!doctype html><html><body><ol>
<li><a href="/soft/1.htm">7-Zip 下载</a></li>
<li><a href="https://dl.example/SOFT/2.HTML">Notepad++</a></li>
<li><a href="https://dl.example/soft/3.php">not an article</a></li>
<li><a href="/SOFT/1.htm">7-zip 下载</a></li>
<li><a href="https://dl.example/soft/4.htm"></a></li>
</ol><nav><a href="/search?q=qt&amp;first=11">2</a><a href="/search?q=qt&amp;FIRST=21">3</a></nav>
</body></html>)")
                                                         .toUtf8()));

    auto* desktop = new test::RecordingDesktop;
    // No timer is passed, so the form runs on its own one in real time.
    TForm1 form{std::make_unique<PlainHttpEngineBrowser>(), std::unique_ptr<Desktop>(desktop)};
    form.setSearchHost(u"127.0.0.1:"_s + QString::number(engine.port()));
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto* query = control<QComboBox>(form, "ComboBox_Search");
    QTest::keyClicks(query->lineEdit(), u"qt "_s);
    // Simulated key presses cover Latin characters, so the Chinese one is inserted as text at the
    // cursor, after "qt ".
    query->lineEdit()->insert(u"中"_s);
    QTest::mouseClick(control<QPushButton>(form, "Button_Search1"), Qt::LeftButton);
    QVERIFY(!control<QPushButton>(form, "Button_Search1")->isEnabled());
    QCOMPARE(control<QLabel>(form, "StatusBar1Panel0")->text(), u"正在查询..."_s);

    auto* titles = control<QListView>(form, "ListBox_Title");
    // The page comes over a real socket, so the outcome is waited for; the tally is the first sign
    // that the walk has found its three results.
    QTRY_COMPARE(control<QLabel>(form, "StatusBar1Panel1")->text(), u"共[3个资源]"_s);
    QTRY_COMPARE(control<QLabel>(form, "StatusBar1Panel0")->text(), u"查询完毕..."_s);
    // The queued second page waits for the timer, so a single request has arrived so far.
    QCOMPARE(engine.requestCount("/search"), 1);
    // fromPercentEncoding() leaves a plus sign as it is, so this also checks that the space was
    // sent as %20.
    QCOMPARE(QUrl::fromPercentEncoding(engine.requests().first().target), u"/search?q=qt 中"_s);

    QStringList shown;
    for (int row = 0; row < titles->model()->rowCount(); ++row)
        shown.append(titles->model()->index(row, 0).data().toString());
    QCOMPARE(shown,
             (QStringList{u"7-Zip 下载<|>"_s + base + u"/soft/1.htm"_s, u"Notepad++<|>https://dl.example/SOFT/2.HTML"_s,
                          u"<|>https://dl.example/soft/4.htm"_s}));
    auto* queue = control<QListView>(form, "ListBox_Link");
    QCOMPARE(queue->model()->rowCount(), 1);
    // The &amp; of the page has become & and the relative address is complete, ready to be loaded
    // as it stands.
    QCOMPARE(queue->model()->index(0, 0).data().toString(), base + u"/search?q=qt&first=11"_s);
    // The next page is due, but the form goes at the end of the test, with the timer still armed.
    QVERIFY(form.findChild<PageTimer*>(u"Timer1"_s)->isEnabled());
    QVERIFY(desktop->errors.isEmpty());
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
