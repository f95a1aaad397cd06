// The window as it grows: the stored size is the smallest, the list and the query box take the room, the
// selectors fit their longest item, their popups stay on the screen; the stored faces are the platform's
// proportional Chinese faces, and Qt's own texts read in Chinese.
#include "WindowTestKit.h"

#include "ManualPageTimer.h"
#include "window/QtTranslations.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

namespace {

struct Window
{
    test::RecordingDesktop* desktop = new test::RecordingDesktop;
    test::FakeBrowser* browser = new test::FakeBrowser;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::unique_ptr<Desktop>(desktop),
                std::make_unique<test::ManualPageTimer>()};
    Window() { form.setSearchHost(u"search.test"_s); }
};

// The places of the controls one sees (a page not shown is laid out when it is shown).
QHash<QString, QRect> placesOf(const QWidget& form)
{
    QHash<QString, QRect> places;
    for (const QWidget* child : form.findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"_s) && child->isVisible())
            places.insert(child->objectName(), child->geometry());
    return places;
}

// The last column of a widget's picture that differs from its top-left pixel (its background).
int lastInkColumn(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    const QRgb ground = image.pixel(0, 0);
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != ground)
                return x;
    return -1;
}

} // namespace

class TestWindowGrows : public QObject
{
    Q_OBJECT
private slots:
    void listAndQueryBoxTakeTheRoom();
    void maximizedAndBack();
    void selectorsFitTheirLongestItem_data();
    void selectorsFitTheirLongestItem();
    void storedFacesAreProportionalChineseFaces_data();
    void storedFacesAreProportionalChineseFaces();
    void qtsOwnTextsReadInChinese();
};

void TestWindowGrows::listAndQueryBoxTakeTheRoom()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    const QHash<QString, QRect> stored = placesOf(window.form);
    const auto grown = [&](const char* name) { return control<QWidget>(window.form, name)->geometry(); };
    const auto was = [&](const char* name) { return stored.value(QString::fromLatin1(name)); };

    const int dx = 400;
    const int dy = 250;
    window.form.resize(781 + dx, 580 + dy);
    QTRY_COMPARE(window.form.size(), QSize(781 + dx, 580 + dy));
    // The list takes all the new room, the query box the new width; what stands right of it moves along.
    QCOMPARE(grown("ListBox_Title").size(), was("ListBox_Title").size() + QSize(dx, dy));
    QCOMPARE(grown("ComboBox_Search").width(), was("ComboBox_Search").width() + dx);
    for (const char* right : {"Button_Search1", "Button_Stop", "ComboBox_WangSu"})
        QCOMPARE(grown(right), was(right).translated(dx, 0));
    // The label stretches: "网络速度", its second part, ends at its right end, beside the speed selector.
    QCOMPARE(grown("Label1").width(), was("Label1").width() + dx);
    auto* label1 = control<QLabel>(window.form, "Label1");
    QVERIFY(lastInkColumn(label1) >= label1->width() - 6);
    QVERIFY(grown("Label1").right() < grown("ComboBox_WangSu").left());
    // The bottom row and the status bar keep to the bottom and the right edge.
    for (const char* bottomRight : {"Button1", "Button3", "Button4", "Label2", "Label4"})
        QCOMPARE(grown(bottomRight), was(bottomRight).translated(dx, dy));
    QCOMPARE(grown("StatusBar1"), QRect(0, 580 + dy - 19, 781 + dx, 19));
    QCOMPARE(grown("PageControl1").size(), was("PageControl1").size() + QSize(dx, dy));
    // The banner reaches across, its picture continued at its right edge; the version stays on the picture.
    QCOMPARE(grown("Image1").width(), 781 + dx);
    QCOMPARE(control<QLabel>(window.form, "Image1")->pixmap().deviceIndependentSize().width(), 781.0 + dx);
    QCOMPARE(grown("Edit_SoftVer"), was("Edit_SoftVer"));
    // The hidden queue and browser stay beyond the right edge.
    for (const char* hidden : {"ListBox_Link", "WebBrowser1"})
        QVERIFY(!grown(hidden).intersects(window.form.rect()));

    // Back at the stored size, everything is where the layout put it.
    window.form.resize(781, 580);
    QTRY_COMPARE(window.form.size(), QSize(781, 580));
    QCOMPARE(placesOf(window.form), stored);
    QVERIFY(lastInkColumn(label1) >= label1->width() - 6);
    // The about page, shown now, is laid out for the window as it is.
    control<QTabWidget>(window.form, "PageControl1")->setCurrentIndex(1);
    QCOMPARE(grown("GroupBox1"), QRect(0, 0, 773, 394));
}

void TestWindowGrows::maximizedAndBack()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    const QSize list = control<QListView>(window.form, "ListBox_Title")->size();
    window.form.showMaximized();
    QTRY_VERIFY(window.form.windowState() & Qt::WindowMaximized);
    QTRY_VERIFY(window.form.width() > 781);
    QVERIFY(control<QListView>(window.form, "ListBox_Title")->width() > list.width());
    window.form.showNormal();
    QTRY_COMPARE(window.form.size(), QSize(781, 580));
    QCOMPARE(control<QListView>(window.form, "ListBox_Title")->size(), list);
}

void TestWindowGrows::selectorsFitTheirLongestItem_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("speed") << u"ComboBox_WangSu"_s;
    QTest::newRow("engine") << u"ComboBox_Engine"_s;
    QTest::newRow("browser") << u"ComboBox_Browser"_s;
}

void TestWindowGrows::selectorsFitTheirLongestItem()
{
    QFETCH(QString, name);
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    auto* box = control<QComboBox>(window.form, qPrintable(name));
    // Every item shows whole beside the drop-down arrow (16 pixels in the theme).
    for (int item = 0; item < box->count(); ++item)
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->itemText(item)) + 16 + 8 <= box->width(),
                 qPrintable(box->itemText(item)));
    // Nothing of the row overlaps, and all of it stays inside its group.
    const QWidget* group = box->parentWidget();
    QVERIFY(group->rect().contains(box->geometry()));
    for (const QWidget* other : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != box && other->isVisible())
            QVERIFY2(!other->geometry().intersects(box->geometry()), qPrintable(other->objectName()));
    // The popup opens on the screen, at least as wide as the box.
    box->showPopup();
    QWidget* popup = box->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->width() >= box->width());
    QVERIFY(box->screen()->availableGeometry().contains(popup->geometry()));
    box->hidePopup();
}

void TestWindowGrows::storedFacesAreProportionalChineseFaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("宋体, the window's") << u"Button4"_s;
    QTest::newRow("宋体, small") << u"ComboBox_Engine"_s;
    QTest::newRow("微软雅黑, the list's") << u"ListBox_Title"_s;
}

void TestWindowGrows::storedFacesAreProportionalChineseFaces()
{
    QFETCH(QString, name);
    Window window;
    const QFont font = control<QWidget>(window.form, qPrintable(name))->font();
    const QFontInfo face(font);
    const QFontMetrics metrics(font);
    // One face for both scripts: it has the Chinese characters, and its Latin letters are proportional
    // (no typewriter face standing in for the Latin text).
    QVERIFY2(metrics.inFont(u'宋') && metrics.inFont(u'黑'), qPrintable(face.family()));
    QVERIFY2(!face.fixedPitch(), qPrintable(face.family()));
    QVERIFY2(metrics.horizontalAdvance(u"iiii"_s) < metrics.horizontalAdvance(u"WWWW"_s), qPrintable(face.family()));
}

void TestWindowGrows::qtsOwnTextsReadInChinese()
{
    QVERIFY(LoadQtTranslations(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"取消"_s);
    QVERIFY(buttons.button(QDialogButtonBox::Save)->text().contains(u"保存"_s));
    // The edit boxes' own context menu, as the query and filter boxes show it.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    QVERIFY2(texts.join(u' ').contains(u"复制"_s), qPrintable(texts.join(u' ')));
    QVERIFY2(!texts.join(u' ').contains(u"Copy"_s), qPrintable(texts.join(u' ')));
}

QTEST_MAIN(TestWindowGrows)
#include "tst_windowgrows.moc"
