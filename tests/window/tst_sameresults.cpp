// The window and kestrova-find drive one search session: for the same served pages they list the same
// rows, in the same order, under the same page numbers.
#include "LocalEngine.h"
#include "ManualPageTimer.h"
#include "WindowTestKit.h"
#include "browser/NetworkBrowser.h"
#include "cli/FindSession.h"
#include "search/SearchSession.h"
#include "window/Unit1.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_DATA "/search/bing/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Row
{
    QString text;
    QString address;
    int page;
    bool operator==(const Row&) const = default;
};

char* toString(const Row& row)
{
    return qstrdup(u"%1 | %2 | %3"_s.arg(row.text, row.address).arg(row.page).toUtf8().constData());
}

// Moves the session's virtual clock one pace at a time until its run is over, each page in before the next
// tick, as the real timer would find it.
bool runToTheEnd(SearchSession& session, ManualPageTimer& clock)
{
    for (int tick = 0; tick < 10; ++tick) {
        if (!QTest::qWaitFor([&] { return !session.browser().Busy(); }, 30'000))
            return false;
        if (session.run().phase() == SearchRun::Phase::Ended)
            return true;
        clock.advance(3000);
    }
    return false;
}

} // namespace

class TestSameResults : public QObject
{
    Q_OBJECT
private slots:
    void windowAndTerminalAgree();
};

void TestSameResults::windowAndTerminalAgree()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend: the local engine speaks https");
    LocalEngine engine;
    QVERIFY(engine.listen(true));
    // Three result pages shaped like the engine's: each result linked twice, its title in a heading.
    engine.server.route("/search", [](const HttpRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        const int first = query.queryItemValue(u"first"_s).toInt();
        return HttpResponse::html(fixture(first == 0    ? u"results.html"_s
                                          : first == 11 ? u"pager-page2.html"_s
                                                        : u"pager-new.html"_s));
    });
    const QString query = u"kestrova 下载"_s;

    // The window, driven as a user would: the query typed, the search button, the timer's ticks.
    auto timer = std::make_unique<ManualPageTimer>();
    ManualPageTimer& windowClock = *timer;
    TForm1 form(std::make_unique<NetworkBrowser>(), std::make_unique<RecordingDesktop>(), std::move(timer));
    form.setSearchHost(engine.host());
    QAbstractItemModelTester tester(&form.session().results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    control<QComboBox>(form, "ComboBox_Search")->setEditText(query);
    QTest::mouseClick(control<QPushButton>(form, "Button_Search1"), Qt::LeftButton);
    QVERIFY(runToTheEnd(form.session(), windowClock));
    QList<Row> shown;
    const ResultList& results = form.session().results();
    for (int row = 0; row < results.count(); ++row)
        shown.append({results.at(row).text, results.at(row).address, results.at(row).page});
    QCOMPARE(shown.size(), 3); // two on the first page, one new on the second, none new on the third
    QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [](const Row& row) { return row.page > 1; }));

    // kestrova-find, printing JSON lines to a file.
    QTemporaryFile printed;
    QVERIFY(printed.open());
    cli::LineWriter out(printed.handle());
    QTemporaryFile said;
    QVERIFY(said.open());
    cli::LineWriter messages(said.handle());
    cli::FindOptions options;
    options.query = query;
    options.speedText = u"中等"_s;
    options.format = cli::RowFormat::Json;
    options.searchHost = engine.host();
    auto findTimer = std::make_unique<ManualPageTimer>();
    ManualPageTimer& findClock = *findTimer;
    cli::FindSession find(options, out, messages, false, std::make_unique<NetworkBrowser>(), std::move(findTimer));
    QSignalSpy ended(&find, &cli::FindSession::ended);
    find.start();
    QVERIFY(runToTheEnd(find.session(), findClock));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toInt(), 0);

    printed.seek(0);
    QList<Row> listed;
    for (const QByteArray& line : printed.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        listed.append(
            {row.value(u"text"_s).toString(), row.value(u"address"_s).toString(), row.value(u"page"_s).toInt()});
    }
    QCOMPARE(listed, shown);
}

QTEST_MAIN(TestSameResults)
#include "tst_sameresults.moc"
