#include "ChromiumTestHome.h"
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "browser/ChromiumBrowser.h"
#include "browser/NetworkBrowser.h"
#include "search/SearchSession.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

Q_DECLARE_METATYPE(kestrova::test::HttpResponse)

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

// What a run says for each answer of the engine (results, none, a check, an empty page, a failure, a
// refused redirect), the same on Chromium as on the light browser: the same rows and the same
// ending, for the same served pages.
class TestRunAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameOnBothBrowsers_data();
    void sameOnBothBrowsers();

private:
    QString m_unusable;
};

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/bing/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

struct Ending
{
    RunOutcome outcome;
    QStringList rows;
};

// One search to its end, the timer ticked as soon as the page before is in.
Ending run(std::unique_ptr<WebBrowser> browser, const QString& host)
{
    SearchSession session(std::move(browser), std::make_unique<ManualPageTimer>());
    auto& timer = static_cast<ManualPageTimer&>(session.timer());
    session.run().setSearchHost(host);
    session.run().setSpeedTextSource([] { return u"极快"_s; });
    QSignalSpy ended(&session.run(), &SearchRun::runEnded);
    session.startSearch(u"kestrova"_s);
    while (ended.isEmpty()) {
        if (!QTest::qWaitFor([&] { return !ended.isEmpty() || (timer.isEnabled() && !session.browser().Busy()); },
                             60'000))
            return {};
        if (ended.isEmpty())
            timer.advance(timer.remaining());
    }
    return {ended.at(0).at(0).value<RunOutcome>(), session.results().lines()};
}

} // namespace

void TestRunAnswers::initTestCase()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    m_unusable = ChromiumTestHome::prepare();
}

void TestRunAnswers::sameOnBothBrowsers_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<int>("kind"); // RunOutcome::Kind
    HttpResponse failing = HttpResponse::html("<title>busy</title>");
    failing.status = 503;
    // Its pager's pages are served page 1 again.
    QTest::newRow("results") << HttpResponse::html(fixture(u"results.html"_s)) << int(RunOutcome::Kind::NoMorePages);
    QTest::newRow("no results") << HttpResponse::html(fixture(u"noresults.html"_s)) << int(RunOutcome::Kind::Finished);
    QTest::newRow("a check") << HttpResponse::html(fixture(u"challenge.html"_s)) << int(RunOutcome::Kind::Challenge);
    QTest::newRow("an empty page") << HttpResponse::html(fixture(u"skeleton.html"_s))
                                   << int(RunOutcome::Kind::EmptySkeleton);
    QTest::newRow("a failure") << failing << int(RunOutcome::Kind::FirstPageFailed);
    // Never followed from https down to http ({host} is the engine's own); Bing does not say its check so.
    QTest::newRow("redirected down to http")
        << HttpResponse::redirect("http://{host}/challenge") << int(RunOutcome::Kind::FirstPageFailed);
}

void TestRunAnswers::sameOnBothBrowsers()
{
    if (!m_unusable.isEmpty())
        QSKIP(qPrintable(m_unusable));
    QFETCH(HttpResponse, answer);
    QFETCH(int, kind);
    LocalEngine engine;
    QVERIFY(engine.listen(true));
    for (auto& [name, value] : answer.headers)
        value.replace("{host}", engine.host().toUtf8());
    engine.server.route("/search", answer);
    const Ending light = run(std::make_unique<NetworkBrowser>(), engine.host());
    const Ending chromium = run(std::make_unique<ChromiumBrowser>(), engine.host());
    QCOMPARE(int(light.outcome.kind), kind);
    QCOMPARE(int(chromium.outcome.kind), kind);
    QCOMPARE(chromium.outcome.status, light.outcome.status);
    QCOMPARE(chromium.rows, light.rows);
}

QTEST_GUILESS_MAIN(TestRunAnswers)
#include "tst_runanswers.moc"
