// The window's place, kept in the settings across runs: restored when it lies on a screen, centred when
// nothing usable is stored. The settings live in a folder of the test's own.
#include "WindowTestKit.h"

#include "window/Unit1.h"
#include "window/WindowSettings.h"

#include <QDataStream>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Kestrova"_s, u"Kestrova"_s);
}

std::unique_ptr<TForm1> newWindow()
{
    return std::make_unique<TForm1>(std::make_unique<test::FakeBrowser>(), std::make_unique<test::RecordingDesktop>());
}

// Where the window stands when nothing is remembered: the middle of its screen.
QPoint centred(const TForm1& form)
{
    return form.screen()->availableGeometry().center() - form.rect().center();
}

// The value a window at `place` stores.
QByteArray geometryAt(QPoint place)
{
    auto form = newWindow();
    form->move(place);
    return form->saveGeometry();
}

} // namespace

class TestWindowPlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void restored_data();
    void restored();
    void closingStoresThePlace();
    void closingLeavesAnUnreadableFileAlone();
    void storedFrameIsRead_data();
    void storedFrameIsRead();

private:
    QTemporaryDir m_settings;
};

void TestWindowPlace::initTestCase()
{
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
}

void TestWindowPlace::init()
{
    store().clear();
}

void TestWindowPlace::restored_data()
{
    QTest::addColumn<QString>("stored"); // how the value is made
    QTest::addColumn<bool>("restored");  // else centred
    QTest::newRow("nothing stored") << u"none"_s << false;
    QTest::newRow("on the screen") << u"on"_s << true;
    QTest::newRow("off every screen") << u"off"_s << false;
    QTest::newRow("unreadable") << u"garbage"_s << false;
    QTest::newRow("not a geometry at all") << u"text"_s << false;
}

void TestWindowPlace::restored()
{
    QFETCH(QString, stored);
    QFETCH(bool, restored);

    // Qt keeps a title bar's height below the screen's top edge, and the window fits below that here.
    const QPoint place(7, 20);
    if (stored == u"on")
        store().setValue(u"window/geometry"_s, geometryAt(place));
    else if (stored == u"off")
        store().setValue(u"window/geometry"_s, geometryAt({5000, -4000}));
    else if (stored == u"garbage")
        store().setValue(u"window/geometry"_s, QByteArray("\x01\xD9\xD0\xCB garbage", 12));
    else if (stored == u"text")
        store().setValue(u"window/geometry"_s, u"left of the middle"_s);

    auto form = newWindow();
    QCOMPARE(form->pos(), restored ? place : centred(*form));
    QCOMPARE(form->size(), QSize(781, 580));
}

void TestWindowPlace::closingStoresThePlace()
{
    QRect frame;
    QRect inside;
    {
        auto form = newWindow();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->move(11, 20);
        QTRY_COMPARE(form->pos(), QPoint(11, 20));
        frame = form->frameGeometry();
        inside = form->geometry();
        form->close();
    }
    QVERIFY(store().contains(u"window/geometry"_s));
    // The next window opens just where this one was, frame and all.
    auto again = newWindow();
    again->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    QTRY_COMPARE(again->frameGeometry(), frame);
    QCOMPARE(again->geometry(), inside);
}

// A settings file Qt cannot read back (one the window could not set aside) is never written over at close.
void TestWindowPlace::closingLeavesAnUnreadableFileAlone()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps these settings in the registry");
#endif
    const QString path = store().fileName();
    const QByteArray mine = "[window\nmy notes: where the window was\n"_ba;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(mine), qint64(mine.size()));
    }
    {
        auto form = newWindow();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->close();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), mine);
    file.close();
    QVERIFY(QFile::remove(path));
}

void TestWindowPlace::storedFrameIsRead_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("read");
    QTest::newRow("a window's own") << geometryAt({3, 4}) << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut short") << geometryAt({3, 4}).left(10) << false;
    QTest::newRow("another magic number") << QByteArray(40, '\x11') << false;
}

void TestWindowPlace::storedFrameIsRead()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, read);
    const std::optional<QRect> frame = StoredFrame(value);
    QCOMPARE(frame.has_value(), read);
    if (read)
        QCOMPARE(frame->topLeft(), QPoint(3, 4));
}

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
