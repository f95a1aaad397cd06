#include "EngineWindow.h"
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "window/Unit1.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// The engine selector beside the speed: one engine or all of them in turn, and the two choices remembered.
class TestEnginesChoice : public QObject
{
    Q_OBJECT
private slots:
    void allEnginesDrivenAsAUser();
    void oneEngineThatStopsPointsToAll();
    void builtPagesRunOutAsAFinishedRun();
    void choicesRemembered_data();
    void choicesRemembered();
};

namespace {

QByteArray fixture(const QString& path)
{
    // A fixture that cannot be opened gives an empty page, not an error, so a wrong path shows up
    // only later, as missing rows or a wrong status text.
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/") + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int queryNumber(const HttpRequest& request, const QString& key)
{
    return QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
        .queryItemValue(key)
        .toInt();
}

void serveChecks(LocalEngine& engine)
{
    // The redirect leads to a check page on this same server; %2Fweb in its query is the path
    // asked for, percent-encoded.
    engine.server.route("/web", HttpResponse::redirect("http://127.0.0.1:" + QByteArray::number(engine.server.port()) +
                                                       "/antispider/?from=%2Fweb"));
}

} // namespace

// Bing serves page 1 again, 360 Search pages through, Sogou asks for its check: one list over all three,
// each engine's outcome in panel 0, and the way out opens Sogou's search.
void TestEnginesChoice::allEnginesDrivenAsAUser()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    EngineWindow window;
    QVERIFY(window.open());
    window.engine.server.route("/search", HttpResponse::html(fixture(u"bing/results.html"_s)));
    window.engine.server.route("/s", [](const HttpRequest& request) {
        const int number = QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
                               .queryItemValue(u"pn"_s)
                               .toInt();
        QByteArray page = fixture(number <= 1 ? u"so/results.html"_s : u"so/page2.html"_s);
        return HttpResponse::html(number <= 2 ? page
                                              : page.replace("/soft/", "/soft/p" + QByteArray::number(number) + "-"));
    });
    serveChecks(window.engine);
    QCOMPARE(control<QComboBox>(*window.form, "ComboBox_Engine")->currentText(), u"Bing"_s);

    QVERIFY(window.search(3));
    QCOMPARE(control<QComboBox>(*window.form, "ComboBox_Engine")->currentText(), u"全部"_s);
    // Panel 0 keeps its words; the summary stands whole beside it, readable without hovering, and the
    // tooltip gives each engine's reason with the same counts.
    auto* panel = control<QLabel>(*window.form, "StatusBar1Panel0");
    QCOMPARE(panel->text(), u"查询完毕..."_s);
    auto* run = control<QLabel>(*window.form, "StatusBar1Run");
    const QString summary = u"查询完毕：Bing 1页 · 360搜索 5页 · 搜狗 要求验证"_s;
    QCOMPARE(run->text(), summary);
    QVERIFY(run->fontMetrics().horizontalAdvance(summary) <= run->contentsRect().width());
    const QStringList reasons = panel->toolTip().split(u'\n');
    QCOMPARE(reasons.size(), 3);
    QVERIFY(reasons.at(0).startsWith(u"Bing：搜索引擎未提供更多页面（1页）"_s));
    QVERIFY(reasons.at(1).startsWith(u"360搜索：查询完毕...（5页）"_s));
    QVERIFY(reasons.at(2).startsWith(u"搜狗：搜索引擎要求验证"_s));
    QVERIFY(reasons.at(2).contains(u"/antispider/"_s));
    QCOMPARE(panel->accessibleDescription(), panel->toolTip());
    QCOMPARE(window.engine.server.requestCount("/search"), 2);
    QCOMPARE(window.engine.server.requestCount("/s"), 5);
    QCOMPARE(window.engine.server.requestCount("/web"), 1);

    const ResultList& results = window.form->session().results();
    QCOMPARE(results.count(), 2 + 3 + 2 * 4);
    QCOMPARE(control<QListView>(*window.form, "ListBox_Title")->model()->rowCount(), results.count());
    QCOMPARE(results.at(0).engine, u"bing"_s);
    QCOMPARE(results.at(results.count() - 1).engine, u"so"_s);

    auto* offer = control<QPushButton>(*window.form, "Button_OpenInBrowser");
    QVERIFY(offer->isVisible());
    QTest::mouseClick(offer, Qt::LeftButton);
    QCOMPARE(window.desktop->opened.size(), 1);
    QCOMPARE(window.desktop->opened.first().path(), u"/web"_s);
}

void TestEnginesChoice::oneEngineThatStopsPointsToAll()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    EngineWindow window;
    QVERIFY(window.open());
    serveChecks(window.engine);
    QVERIFY(window.search(2));
    auto* panel = control<QLabel>(*window.form, "StatusBar1Panel0");
    QCOMPARE(panel->text(), u"搜索引擎要求验证"_s);
    QVERIFY2(panel->toolTip().endsWith(u"选择“全部”时，查询会接着在其他搜索引擎进行"_s), qPrintable(panel->toolTip()));
    // The page that asked for the check is still named at the end of the run.
    QVERIFY2(panel->toolTip().contains(u"/antispider/"_s), qPrintable(panel->toolTip()));
    // The hint is this run's: the next search's tooltip no longer carries it, even before its end.
    control<QComboBox>(*window.form, "ComboBox_Search")->setEditText(u"kestrova"_s);
    QTest::mouseClick(control<QPushButton>(*window.form, "Button_Search1"), Qt::LeftButton);
    QVERIFY(!panel->toolTip().contains(u"全部"_s));
    QVERIFY(QTest::qWaitFor([&] { return !window.network->Busy(); }, 30000));
    control<QPushButton>(*window.form, "Button_Stop")->click();
    // A search that ends normally says nothing of the others.
    window.engine.server.route("/s", HttpResponse::html(fixture(u"so/results-nopager.html"_s)));
    window.engine.server.route("/web", HttpResponse::html(fixture(u"sogou/noresults.html"_s)));
    QVERIFY(window.search(2));
    QCOMPARE(panel->text(), u"查询完毕..."_s);
    QVERIFY(!panel->toolTip().contains(u"全部"_s));
}

// Sogou's built page 3 lists nothing and says nothing: the end of its results, no way out offered.
void TestEnginesChoice::builtPagesRunOutAsAFinishedRun()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    EngineWindow window;
    QVERIFY(window.open());
    window.engine.server.route("/web", [](const HttpRequest& request) {
        const int page = queryNumber(request, u"page"_s);
        if (page >= 3)
            return HttpResponse::html(fixture(u"so/empty.html"_s));
        return HttpResponse::html(fixture(page <= 1 ? u"sogou/results.html"_s : u"sogou/page2.html"_s));
    });
    QVERIFY(window.search(2));
    QCOMPARE(window.engine.server.requestCount("/web"), 3);
    QCOMPARE(control<QLabel>(*window.form, "StatusBar1Panel0")->text(), u"查询完毕..."_s);
    QVERIFY(!control<QPushButton>(*window.form, "Button_OpenInBrowser")->isVisible());
    QCOMPARE(control<QListView>(*window.form, "ListBox_Title")->model()->rowCount(), 3 + 2);
}

void TestEnginesChoice::choicesRemembered_data()
{
    QTest::addColumn<QByteArray>("stored"); // the settings file as it stands before the first window
    QTest::addColumn<QString>("engine");    // what the selectors show then
    QTest::addColumn<QString>("speed");
    QTest::addColumn<bool>("setAside"); // the file is moved aside unread, and a new one written

    QTest::newRow("none stored") << QByteArray() << u"Bing"_s << u"中等"_s << false;
    QTest::newRow("both stored") << "[search]\nengine=sogou\nspeed=\\x5f88\\x6162\n"_ba << u"搜狗"_s << u"很慢"_s
                                 << false;
    QTest::newRow("unknown values") << "[search]\nengine=baidu\nspeed=fastest\n"_ba << u"Bing"_s << u"中等"_s << false;
    QTest::newRow("keys of others kept") << "[search]\nengine=so\n[other]\nkey=1\n"_ba << u"360搜索"_s << u"中等"_s
                                         << false;
    QTest::newRow("unreadable") << "\xff\xfe\x00[[[=\n\x01"_ba << u"Bing"_s << u"中等"_s << true;
}

// The store is a temporary file here; the window reads it when told to and writes the two choices alone.
void TestEnginesChoice::choicesRemembered()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, engine);
    QFETCH(QString, speed);
    QFETCH(bool, setAside);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Kestrova.conf"_s);
    if (!stored.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    const QStringList before = setAside ? QStringList() : QSettings(path, QSettings::IniFormat).allKeys();
    {
        TForm1 form(std::make_unique<FakeBrowser>(), std::make_unique<RecordingDesktop>());
        form.rememberChoicesIn(std::make_unique<QSettings>(path, QSettings::IniFormat));
        auto* engines = control<QComboBox>(form, "ComboBox_Engine");
        auto* speeds = control<QComboBox>(form, "ComboBox_WangSu");
        QCOMPARE(engines->currentText(), engine);
        QCOMPARE(speeds->currentText(), speed);
        // A file it cannot read is not written over: it is kept beside, byte for byte.
        const QStringList aside = QDir(dir.path()).entryList({u"Kestrova.conf.unreadable-*"_s});
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        if (setAside) {
            QFile kept(dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), stored);
        }
        engines->setCurrentIndex(1);
        speeds->setCurrentIndex(0);
    }
    TForm1 again(std::make_unique<FakeBrowser>(), std::make_unique<RecordingDesktop>());
    again.rememberChoicesIn(std::make_unique<QSettings>(path, QSettings::IniFormat));
    QCOMPARE(control<QComboBox>(again, "ComboBox_Engine")->currentText(), u"360搜索"_s);
    QCOMPARE(control<QComboBox>(again, "ComboBox_WangSu")->currentText(), u"极快"_s);
    const QSettings written(path, QSettings::IniFormat);
    // The two choices and nothing else: whatever else the file held before stays as it was.
    const QStringList keys = written.allKeys();
    QSet<QString> added(keys.cbegin(), keys.cend());
    for (const QString& key : before)
        if (key != u"search/engine"_s && key != u"search/speed"_s)
            QVERIFY(added.remove(key));
    QCOMPARE(added, (QSet<QString>{u"search/engine"_s, u"search/speed"_s}));
}

QTEST_MAIN(TestEnginesChoice)
#include "tst_engineschoice.moc"
