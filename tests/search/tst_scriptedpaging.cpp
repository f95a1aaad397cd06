#include "ChromiumTestHome.h"
#include "ManualPageTimer.h"
#include "ScriptedEngine.h"
#include "browser/ChromiumBrowser.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// An engine that serves its later result pages only to a client that ran page 1's script: Chromium pages
// through all of them, the light browser gets page 1 again and the run says the engine gave no more pages.
class TestScriptedPaging : public QObject
{
    Q_OBJECT
private slots:
    void pagesOnlyForScripts_data();
    void pagesOnlyForScripts();
};

void TestScriptedPaging::pagesOnlyForScripts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("status");
    QTest::newRow("chromium") << u"chromium"_s << ScriptedEngine::pages << u"查询完毕..."_s;
    QTest::newRow("light") << u"light"_s << 1 << u"搜索引擎未提供更多页面"_s;
}

void TestScriptedPaging::pagesOnlyForScripts()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    QFETCH(QString, kind);
    QFETCH(int, pages);
    QFETCH(QString, status);
    std::unique_ptr<WebBrowser> browser;
    if (kind == u"light"_s) {
        browser = std::make_unique<NetworkBrowser>();
    } else {
        if (const QString unusable = ChromiumTestHome::prepare(); !unusable.isEmpty())
            QSKIP(qPrintable(unusable));
        browser = std::make_unique<ChromiumBrowser>();
    }
    ScriptedEngine engine;
    engine.routes();
    QVERIFY(engine.listen(true));
    SearchSession session(std::move(browser), std::make_unique<ManualPageTimer>());
    auto& timer = static_cast<ManualPageTimer&>(session.timer());
    SearchRun& run = session.run();
    run.setSearchHost(engine.host());
    run.setSpeedTextSource([] { return u"极快"_s; });
    QSignalSpy ended(&run, &SearchRun::runEnded);

    session.startSearch(ScriptedEngine::query());
    // Each tick once the page before is in, until the run ends.
    while (ended.isEmpty()) {
        QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty() || (timer.isEnabled() && !session.browser().Busy()); },
                                60'000));
        if (ended.isEmpty())
            timer.advance(timer.remaining());
    }
    QStringList expected;
    for (int page = 1; page <= pages; ++page)
        expected << ScriptedEngine::rowsOf(page);
    QCOMPARE(session.results().lines(), expected);
    QCOMPARE(ended.at(0).at(0).value<RunOutcome>().status, status);
}

QTEST_GUILESS_MAIN(TestScriptedPaging)
#include "tst_scriptedpaging.moc"
