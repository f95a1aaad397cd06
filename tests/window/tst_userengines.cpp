#include "EngineWindow.h"
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "search/ResultList.h"
#include "window/Unit1.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// The engines a user adds by a file in the configuration folder: in the selector, searched as the others,
// and a file that was refused said once at start.
class TestUserEngines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void selectorReadsTheRegistry();
    void refusedFileSaidAtStart();
    void addedEngineDrivenAsAUser();

private:
    QTemporaryDir m_config;
};

namespace {

QByteArray fixture(const QString& path)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/") + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int queryNumber(const HttpRequest& request, const QString& key)
{
    return QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
        .queryItemValue(key)
        .toInt();
}

} // namespace

void TestUserEngines::initTestCase()
{
    // The registry reads the folder once, at its first use: the test's own configuration folder holds one
    // engine more and one file that is no definition.
#ifdef Q_OS_WIN
    QSKIP("the configuration folder is the known folder LocalAppData there, which no variable moves");
#endif
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    const QString engines = m_config.filePath(u"Kestrova/engines"_s);
    QVERIFY(QDir().mkpath(engines));
    QVERIFY(QFile::copy(QStringLiteral(KESTROVA_TEST_DATA "/search/findo/findo.json"), engines + u"/findo.json"_s));
    QFile broken(engines + u"/broken.json"_s);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"name\": \"broken\", ");
}

void TestUserEngines::selectorReadsTheRegistry()
{
    TForm1 form(std::make_unique<FakeBrowser>(), std::make_unique<RecordingDesktop>());
    auto* engines = control<QComboBox>(form, "ComboBox_Engine");
    QStringList entries;
    for (int entry = 0; entry < engines->count(); ++entry)
        entries << engines->itemText(entry);
    QCOMPARE(entries, (QStringList{u"Bing"_s, u"360搜索"_s, u"搜狗"_s, u"Findo"_s, u"全部"_s}));
    QVERIFY(engines->accessibleDescription().contains(u"Findo"_s));
}

void TestUserEngines::refusedFileSaidAtStart()
{
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& recorded = *desktop;
    TForm1 form(std::make_unique<FakeBrowser>(), std::move(desktop));
    QTRY_COMPARE(recorded.messages.size(), 1);
    const QString path = QDir::toNativeSeparators(m_config.filePath(u"Kestrova/engines/broken.json"_s));
    QVERIFY2(recorded.messages.first().contains(path), qPrintable(recorded.messages.first()));
    QVERIFY(recorded.messages.first().contains(u"not JSON"_s));
    QVERIFY(!recorded.messages.first().contains(u"findo.json"_s));
    QVERIFY(control<QLabel>(form, "StatusBar1Panel1")->toolTip().contains(path));
    QCoreApplication::processEvents(); // a second message would have been posted by now
    QCOMPARE(recorded.messages.size(), 1);
}

// The fourth engine, chosen in the selector: its rows under its name, its pages built up to its limit.
void TestUserEngines::addedEngineDrivenAsAUser()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    EngineWindow window;
    QVERIFY(window.open());
    window.engine.server.route("/find", [](const HttpRequest& request) {
        const int page = queryNumber(request, u"p"_s);
        return HttpResponse::html(fixture(page <= 1 ? u"findo/results.html"_s : u"findo/page2.html"_s)
                                      .replace("/soft/9", "/soft/" + QByteArray::number(std::max(page, 1)) + "9"));
    });
    QVERIFY(window.search(3));
    QCOMPARE(window.engine.server.requestCount("/find"), 3);
    QCOMPARE(control<QListView>(*window.form, "ListBox_Title")->model()->rowCount(), 6);
    QCOMPARE(control<QLabel>(*window.form, "StatusBar1Panel0")->text(), u"查询完毕..."_s);
}

QTEST_MAIN(TestUserEngines)
#include "tst_userengines.moc"
