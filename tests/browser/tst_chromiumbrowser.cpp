#include "ChromiumTestHome.h"
#include "LocalHttpServer.h"
#include "browser/BrowserTexts.h"
#include "browser/ChromiumBrowser.h"
#include "browser/ChromiumFinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// What belongs to the Chromium browser alone: what a page's script never gets past, the headers it sends,
// its private profile, a browser process that dies, and no browser at all.
class TestChromiumBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scriptNeverGetsPast();
    void headersOfARealBrowser();
    void processKilledMidLoad();
    void profileRemovedWhenClosed();
    void closesWhenIdle();
    void sandboxRuleAsRoot();
    void noBrowserInstalled();

private:
    QString m_unusable;
    QTemporaryDir m_standIns; // a PATH entry whose xdg-open and gio record each call
    QString m_handedToDesktop;
};

namespace {

bool loaded(WebBrowser& browser, const QString& address, int timeoutMs = 60'000)
{
    const NavigationId id = browser.Navigate(address);
    return QTest::qWaitFor([&] { return !browser.Busy() && browser.documentNavigation() == id; }, timeoutMs);
}

QStringList rows(const WebBrowser& browser)
{
    QStringList list;
    for (int i = 0; i < browser.linkCount(); ++i)
        list << browser.innerText(i) + u"<|>"_s + browser.href(i);
    return list;
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/browser/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

#define NEED_CHROMIUM()                                                                                                \
    if (!m_unusable.isEmpty())                                                                                         \
        QSKIP(qPrintable(m_unusable));

} // namespace

void TestChromiumBrowser::initTestCase()
{
    qRegisterMetaType<NavigateFailure>();
    m_unusable = ChromiumTestHome::prepare();
    // What the system would be handed a custom-scheme address or a file with: stand-ins that record it.
    QVERIFY(m_standIns.isValid());
    m_handedToDesktop = m_standIns.filePath(u"handed-to-desktop.log"_s);
    for (const QString& name : {u"xdg-open"_s, u"gio"_s, u"gnome-open"_s, u"kde-open"_s, u"exo-open"_s}) {
        QFile standIn(m_standIns.filePath(name));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write("#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(m_handedToDesktop) + "'\n");
        standIn.close();
        QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    qputenv("PATH", QFile::encodeName(m_standIns.path()) + ':' + qgetenv("PATH"));
}

void TestChromiumBrowser::scriptNeverGetsPast()
{
    NEED_CHROMIUM();
    LocalHttpServer server;
    LocalHttpServer elsewhere;
    QVERIFY(server.listen());
    QVERIFY(elsewhere.listen());
    QByteArray page = fixture(u"hostile.html"_s);
    page.replace("{elsewhere}", elsewhere.url(u""_s).toString(QUrl::StripTrailingSlash).toUtf8());
    server.route("/hostile", HttpResponse::html(page));
    server.route("/popup", HttpResponse::html("<a href=\"/soft/popup.htm\">popup</a>"));
    HttpResponse download = HttpResponse::html("MZ", "application/octet-stream");
    download.addHeader("Content-Disposition", "attachment; filename=x.bin");
    server.route("/download.bin", download);
    server.route("/done", HttpResponse::html("done", "text/plain"));

    ChromiumBrowser browser;
    QSignalSpy refused(&browser, &ChromiumBrowser::actionRefused);
    QSignalSpy errors(&browser, &WebBrowser::NavigateError);
    const QString address = server.url(u"/hostile"_s).toString();
    QVERIFY(loaded(browser, address));
    // The script's last step says it is through with the rest.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount("/done"), 1, 30'000);

    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.at(0).at(1).value<NavigateFailure>().detail));
    QCOMPARE(browser.LocationURL(), address);
    QVERIFY(rows(browser).contains(u"这一页留下<|>"_s + server.url(u"/soft/stays.htm"_s).toString()));
    const auto refusals = [&] {
        QStringList what;
        for (const QList<QVariant>& call : refused)
            what << call.at(0).toString();
        return what;
    };
    // A dialog holds the script until it is dismissed, so each of the three is met.
    QTRY_COMPARE_WITH_TIMEOUT(refusals().count(u"dialog"_s), 3, 30'000);
    // Jumps 20 ms apart may supersede one another inside the page before the browser is asked, so how many
    // reach it depends on the machine's load; that they are refused when they do, and that none gets through
    // (the checks below), does not.
    QTRY_VERIFY2_WITH_TIMEOUT(refusals().count(u"navigation"_s) >= 1, qPrintable(refusals().join(u", "_s)), 30'000);

    // The page asked for is still the one shown, and the browser holds it alone.
    int pages = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            pages = 0;
            browser.countPages([&](int count) { pages = count; });
            return QTest::qWaitFor([&] { return pages != 0; }, 5000) && pages == 1;
        }(),
        30'000);
    QCOMPARE(elsewhere.requestCount(), 0);
    // Every permission asked for is denied, none left waiting on a person.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount("/permission"), 2, 30'000);
    QStringList permissions;
    for (const HttpRequest& request : server.requests())
        if (request.path() == "/permission")
            permissions << QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1));
    permissions.sort();
    QCOMPARE(permissions.at(0), u"geolocation=denied"_s);
    // Headless Chromium may offer no notifications at all: absent is as good as denied.
    QVERIFY2(permissions.at(1) == u"notifications=denied"_s || permissions.at(1) == u"notifications=absent"_s,
             qPrintable(permissions.at(1)));
    QCOMPARE(server.requestCount("/download.bin"), 0);
    QVERIFY2(!QFileInfo::exists(m_handedToDesktop), "something was handed to the desktop");
    QVERIFY(QDir(browser.profileFolder()).entryList({u"*.bin"_s}, QDir::Files).isEmpty());

    // And it goes on to the next page the finder asks for.
    server.route("/next", HttpResponse::html("<a href=\"/soft/next.htm\">下一页</a>"));
    QVERIFY(loaded(browser, server.url(u"/next"_s).toString()));
    QCOMPARE(rows(browser), QStringList{u"下一页<|>"_s + server.url(u"/soft/next.htm"_s).toString()});
}

void TestChromiumBrowser::headersOfARealBrowser()
{
    NEED_CHROMIUM();
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/", HttpResponse::html("<title>x</title>"));
    ChromiumBrowser browser;
    QVERIFY(loaded(browser, server.url().toString()));
    QVERIFY(server.requestCount("/") >= 1);
    const HttpRequest& request = server.requests().first();
    const QByteArray agent = request.header("User-Agent");
    QVERIFY2(agent.contains("Chrome/") && !agent.contains("Headless"), agent.constData());
    QCOMPARE(QString::fromUtf8(agent), browser.userAgent());
    QCOMPARE(request.header("Accept-Language"), QByteArray("zh-CN,zh;q=0.9"));
    // Nor does any other header claim a headless browser (the client hints among them).
    for (const auto& [name, value] : request.headers)
        QVERIFY2(!value.contains("Headless"), name.constData());
}

void TestChromiumBrowser::processKilledMidLoad()
{
    NEED_CHROMIUM();
#ifndef Q_OS_UNIX
    QSKIP("kills the process with a signal");
#else
    LocalHttpServer server;
    QVERIFY(server.listen());
    HttpResponse held = HttpResponse::html("<a href=\"/soft/held.htm\">held</a>");
    held.hold = true;
    server.route("/held", held);
    server.route("/after", HttpResponse::html("<a href=\"/soft/after.htm\">after</a>"));
    ChromiumBrowser browser;
    QSignalSpy lost(&browser, &ChromiumBrowser::browserLost);
    QSignalSpy errors(&browser, &WebBrowser::NavigateError);
    QSignalSpy completed(&browser, &WebBrowser::DownloadComplete);

    const NavigationId id = browser.Navigate(server.url(u"/held"_s).toString());
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 60'000);
    const qint64 first = browser.processId();
    QVERIFY(first > 0);
    QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
    // The page fails, said, and completes.
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 30'000);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(2).value<NavigationId>(), id);
    QCOMPARE(errors.at(0).at(1).value<NavigateFailure>().kind, NavigateFailure::Kind::Other);
    QVERIFY(!browser.Busy());
    QVERIFY(!browser.isRunning());
    server.releaseHeld();

    // The next page starts a new browser.
    QVERIFY(loaded(browser, server.url(u"/after"_s).toString()));
    QVERIFY(browser.processId() > 0 && browser.processId() != first);
    QCOMPARE(rows(browser), QStringList{u"after<|>"_s + server.url(u"/soft/after.htm"_s).toString()});
#endif
}

void TestChromiumBrowser::profileRemovedWhenClosed()
{
    NEED_CHROMIUM();
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/", HttpResponse::html("<title>x</title>"));
    QString profile;
    {
        ChromiumBrowser browser;
        QCOMPARE(browser.isRunning(), false); // nothing starts before the first navigation
        QVERIFY(loaded(browser, server.url().toString()));
        profile = browser.profileFolder();
        QVERIFY(profile.startsWith(QDir::tempPath()));
        QVERIFY(QFileInfo(profile).isDir());
        browser.closeBrowser();
        QVERIFY(!browser.isRunning());
        QVERIFY(!QFileInfo::exists(profile));
        QVERIFY(loaded(browser, server.url().toString()));
        profile = browser.profileFolder();
        QVERIFY(QFileInfo(profile).isDir());
    }
    // Gone with the browser, and nothing written to the user's own Chromium folders.
    QVERIFY(!QFileInfo::exists(profile));
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    for (const QString& own : {u"/.config/chromium"_s, u"/.cache/chromium"_s})
        QVERIFY2(!QFileInfo::exists(home + own), qPrintable(home + own));
}

void TestChromiumBrowser::closesWhenIdle()
{
    NEED_CHROMIUM();
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.route("/", HttpResponse::html("<a href=\"/soft/a.htm\">a</a>"));
    ChromiumBrowser browser;
    browser.setIdleTimeout(std::chrono::milliseconds(0));
    QVERIFY(loaded(browser, server.url().toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!browser.isRunning(), 30'000);
    // What it found stays readable, and the next page starts it again.
    QCOMPARE(browser.linkCount(), 1);
    QVERIFY(loaded(browser, server.url().toString()));
    QCOMPARE(browser.linkCount(), 1);
}

void TestChromiumBrowser::sandboxRuleAsRoot()
{
    if (!ChromiumTestHome::browserInstalled())
        QSKIP(qPrintable(ChromiumTestHome::notInstalledReason()));
#ifdef Q_OS_UNIX
    const QByteArray before = qgetenv("KESTROVA_CHROMIUM_NO_SANDBOX");
    const auto restore = qScopeGuard([&] { qputenv("KESTROVA_CHROMIUM_NO_SANDBOX", before); });
    qunsetenv("KESTROVA_CHROMIUM_NO_SANDBOX");
    const ChromiumInstall plain = FindChromium();
    qputenv("KESTROVA_CHROMIUM_NO_SANDBOX", "1");
    const ChromiumInstall allowed = FindChromium();
    if (::geteuid() == 0) {
        QCOMPARE(plain.unavailable, BrowserTexts::chromiumAsRoot());
        QVERIFY(allowed.usable());
        QVERIFY(allowed.noSandbox);
        QVERIFY(ChromiumArguments(u"/tmp/p"_s, true).contains(u"--no-sandbox"_s));
    } else {
        // A user's browser keeps its sandbox whatever the environment says.
        QVERIFY(plain.usable());
        QVERIFY(!plain.noSandbox);
        QVERIFY(!allowed.noSandbox);
    }
    QVERIFY(!ChromiumArguments(u"/tmp/p"_s, false).contains(u"--no-sandbox"_s));
#endif
}

void TestChromiumBrowser::noBrowserInstalled()
{
    // Nothing to find: no browser on an empty PATH, and none named.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QByteArray path = qgetenv("PATH");
    const QByteArray named = qgetenv("KESTROVA_CHROMIUM");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("KESTROVA_CHROMIUM", named);
    });
    qputenv("PATH", QFile::encodeName(empty.path()));
    qunsetenv("KESTROVA_CHROMIUM");
    QCOMPARE(FindChromium().unavailable, BrowserTexts::chromiumNotFound());

    ChromiumBrowser browser;
    QSignalSpy startFailed(&browser, &ChromiumBrowser::startFailed);
    QSignalSpy errors(&browser, &WebBrowser::NavigateError);
    QSignalSpy begun(&browser, &WebBrowser::DownloadBegin);
    const NavigationId id = browser.Navigate(u"http://127.0.0.1:9/"_s);
    QCOMPARE(begun.count(), 0); // nothing from inside Navigate
    QVERIFY(QTest::qWaitFor([&] { return !browser.Busy(); }, 30'000));
    QCOMPARE(begun.count(), 1);
    QCOMPARE(startFailed.count(), 1);
    QCOMPARE(startFailed.at(0).at(0).toString(), BrowserTexts::chromiumNotFound());
    QCOMPARE(startFailed.at(0).at(1).value<NavigationId>(), id);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(browser.documentNavigation(), id);
    QCOMPARE(browser.linkCount(), 0);
}

QTEST_GUILESS_MAIN(TestChromiumBrowser)
#include "tst_chromiumbrowser.moc"
