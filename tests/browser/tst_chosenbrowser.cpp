#include "ChromiumTestHome.h"
#include "LocalHttpServer.h"
#include "browser/BrowserTexts.h"
#include "browser/ChosenBrowser.h"
#include "browser/ChromiumBrowser.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// The user's choice of browser behind the one interface: the light browser standing in for a Chromium that
// cannot run (saying why once, the navigation under way included), a switch between navigations, and
// numbers and reports that stay those of one browser throughout.
class TestChosenBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void notFoundFallsBackOnce();
    void failedStartLoadsTheSamePage();
    void switchAbandonsAcrossBrowsers();
    void choosingChromiumAgainTriesAgain();

private:
    LocalHttpServer m_server;
    QString m_unusable;
};

namespace {

// Every report in order.
struct Reports
{
    explicit Reports(WebBrowser& browser)
    {
        QObject::connect(&browser, &WebBrowser::DownloadBegin, &browser,
                         [this](NavigationId id) { lines << u"begin %1"_s.arg(id); });
        QObject::connect(
            &browser, &WebBrowser::NavigateError, &browser,
            [this](const QString&, const NavigateFailure&, NavigationId id) { lines << u"error %1"_s.arg(id); });
        QObject::connect(&browser, &WebBrowser::DownloadComplete, &browser, [this, &browser](NavigationId id) {
            lines << u"complete %1 busy %2"_s.arg(id).arg(browser.Busy());
        });
    }
    QStringList lines;
};

bool loaded(WebBrowser& browser, const QString& address)
{
    const NavigationId id = browser.Navigate(address);
    return QTest::qWaitFor([&] { return !browser.Busy() && browser.documentNavigation() == id; }, 60'000);
}

// Sets an environment variable for the scope's life.
struct Environment
{
    Environment(const char* name, const QByteArray& value)
        : m_name(name), m_before(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~Environment()
    {
        if (m_was)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    QByteArray m_before;
    bool m_was;
};

} // namespace

void TestChosenBrowser::initTestCase()
{
    qRegisterMetaType<NavigateFailure>();
    QVERIFY(m_server.listen());
    m_server.route("/a", HttpResponse::html("<a href=\"/soft/a.htm\">甲</a>"));
    m_server.route("/b", HttpResponse::html("<a href=\"/soft/b.htm\">乙</a>"));
    HttpResponse held = HttpResponse::html("<a href=\"/soft/held.htm\">held</a>");
    held.hold = true;
    m_server.route("/held", held);
    m_unusable = ChromiumTestHome::prepare();
}

void TestChosenBrowser::notFoundFallsBackOnce()
{
    const Environment none("KESTROVA_CHROMIUM", "/nonexistent/chromium");
    ChosenBrowser browser(BrowserKind::Chromium);
    QSignalSpy fellBack(&browser, &ChosenBrowser::fellBack);
    Reports reports(browser);
    QVERIFY(loaded(browser, m_server.url(u"/a"_s).toString()));
    QVERIFY(loaded(browser, m_server.url(u"/b"_s).toString()));
    QCOMPARE(reports.lines, (QStringList{u"begin 1"_s, u"complete 1 busy 0"_s, u"begin 2"_s, u"complete 2 busy 0"_s}));
    QCOMPARE(fellBack.count(), 1);
    QCOMPARE(fellBack.at(0).at(0).toString(), BrowserTexts::fallback(BrowserTexts::chromiumNotFound()));
    QCOMPARE(browser.kind(), BrowserKind::Chromium);
    QCOMPARE(browser.activeKind(), BrowserKind::Light);
    QCOMPARE(browser.innerText(0), u"乙"_s);
    QVERIFY(!browser.chromium());
}

void TestChosenBrowser::failedStartLoadsTheSamePage()
{
#ifndef Q_OS_UNIX
    QSKIP("the stand-in browser is a shell script");
#else
    // A "browser" that quits at once, as one that cannot start does.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(u"chromium"_s);
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 3\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Environment named("KESTROVA_CHROMIUM", QFile::encodeName(program));
    const Environment sandbox("KESTROVA_CHROMIUM_NO_SANDBOX", "1");

    ChosenBrowser browser(BrowserKind::Chromium);
    QSignalSpy fellBack(&browser, &ChosenBrowser::fellBack);
    Reports reports(browser);
    QVERIFY(loaded(browser, m_server.url(u"/a"_s).toString()));
    // The page asked for, loaded by the light browser, with one begin and one completion and no error.
    QCOMPARE(reports.lines, (QStringList{u"begin 1"_s, u"complete 1 busy 0"_s}));
    QCOMPARE(browser.linkCount(), 1);
    QCOMPARE(browser.href(0), m_server.url(u"/soft/a.htm"_s).toString());
    QCOMPARE(fellBack.count(), 1);
    QVERIFY2(fellBack.at(0).at(0).toString().contains(u"Chromium 无法启动"_s),
             qPrintable(fellBack.at(0).at(0).toString()));
    QCOMPARE(browser.activeKind(), BrowserKind::Light);
#endif
}

void TestChosenBrowser::switchAbandonsAcrossBrowsers()
{
    if (!m_unusable.isEmpty())
        QSKIP(qPrintable(m_unusable));
    ChosenBrowser browser(BrowserKind::Light);
    Reports reports(browser);
    browser.Navigate(m_server.url(u"/held"_s).toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, 30'000);
    // The light browser's load is abandoned for Chromium's.
    browser.setKind(BrowserKind::Chromium);
    const NavigationId next = browser.Navigate(m_server.url(u"/b"_s).toString());
    QVERIFY(QTest::qWaitFor([&] { return !browser.Busy(); }, 60'000));
    m_server.releaseHeld();
    QCOMPARE(reports.lines, (QStringList{u"begin 1"_s, u"complete 1 busy 1"_s, u"begin 2"_s, u"complete 2 busy 0"_s}));
    QCOMPARE(browser.documentNavigation(), next);
    QCOMPARE(browser.activeKind(), BrowserKind::Chromium);
    QVERIFY(browser.chromium() && browser.chromium()->isRunning());
    QCOMPARE(browser.innerText(0), u"乙"_s);

    // Back to the light browser: Chromium's process goes at once.
    browser.setKind(BrowserKind::Light);
    QVERIFY(!browser.chromium()->isRunning());
    QVERIFY(loaded(browser, m_server.url(u"/a"_s).toString()));
    QCOMPARE(browser.innerText(0), u"甲"_s);
}

void TestChosenBrowser::choosingChromiumAgainTriesAgain()
{
    if (!m_unusable.isEmpty())
        QSKIP(qPrintable(m_unusable));
    ChosenBrowser browser(BrowserKind::Chromium);
    {
        const Environment none("KESTROVA_CHROMIUM", "/nonexistent/chromium");
        QVERIFY(loaded(browser, m_server.url(u"/a"_s).toString()));
        QCOMPARE(browser.activeKind(), BrowserKind::Light);
    }
    browser.setKind(BrowserKind::Chromium);
    QCOMPARE(browser.activeKind(), BrowserKind::Chromium);
    QVERIFY(loaded(browser, m_server.url(u"/b"_s).toString()));
    QVERIFY(browser.chromium() && browser.chromium()->isRunning());
    QCOMPARE(browser.fallbackReason(), QString());
}

QTEST_GUILESS_MAIN(TestChosenBrowser)
#include "tst_chosenbrowser.moc"
