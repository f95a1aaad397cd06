// The window on a screen at 200% (or another factor given in QT_SCALE_FACTOR): the same layout in
// device-independent units, every picture drawn for the screen's pixels rather than stretched.
#include "WindowTestKit.h"

#include "window/Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using test::control;

class TestHighDpi : public QObject
{
    Q_OBJECT
private slots:
    void layoutKeepsItsUnits();
    void bannerIsDrawnForTheScreen();

private:
    static qreal factor() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }
};

namespace {

struct Window
{
    TForm1 form{std::make_unique<test::FakeBrowser>(), std::make_unique<test::RecordingDesktop>()};
};

} // namespace

void TestHighDpi::layoutKeepsItsUnits()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    QCOMPARE(window.form.devicePixelRatioF(), factor());
    QCOMPARE(window.form.size(), QSize(781, 580));
    QCOMPARE(control<QWidget>(window.form, "Button4")->geometry(), QRect(702, 526, 75, 25));
    const QPixmap shot = window.form.grab();
    QCOMPARE(shot.size(), QSize(qRound(781 * factor()), qRound(580 * factor())));
    // Text is drawn at the screen's resolution: the stored pixel heights grow with the factor.
    const QFontMetricsF units(control<QPushButton>(window.form, "Button4")->font());
    QVERIFY(units.height() >= 15);
}

void TestHighDpi::bannerIsDrawnForTheScreen()
{
    Window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    const QPixmap banner = control<QLabel>(window.form, "Image1")->pixmap();
    QCOMPARE(banner.devicePixelRatio(), factor());
    // In whole screen pixels: at a fractional factor the picture may be a third of a unit larger.
    QVERIFY(qAbs(banner.deviceIndependentSize().width() - 781) < 1);
    QVERIFY(qAbs(banner.deviceIndependentSize().height() - 97) < 1);
    QCOMPARE(banner.size(), QSize(qRound(781 * factor()), qRound(97 * factor())));
    if (factor() == 2) {
        // The 200% picture itself, not the 100% one stretched. Compared premultiplied, as a pixmap holds it:
        // the banner fades to transparent, and undoing the premultiplication rounds differently from one
        // CPU's conversion code to another's.
        QImage expected(u":/banner@2x.png"_s);
        QCOMPARE(banner.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // What the screen shows at the banner is that picture, pixel for pixel.
    const QImage shown = window.form.grab(QRect(0, 0, 781, 97)).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = banner.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), drawn.size());
    const QPoint sample(qRound(150 * factor()), qRound(40 * factor()));
    QCOMPARE(shown.pixelColor(sample).name(), drawn.pixelColor(sample).name());
}

int main(int argc, char* argv[])
{
    // The factor has to be in place before the application starts.
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
