// Harvesting result pages through the real window: the walk pumps events after every link, so the result
// list's view sees (and lays out) each row as it comes. The cost of a row must not grow with the list.
// Runs offscreen; the scripted browser serves the pages from memory and the timer ticks only when told.
#include "FakeBrowser.h"
#include "ManualPageTimer.h"
#include "search/EncodeQuery.h"
#include "window/Desktop.h"
#include "window/Unit1.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

const QString SearchHost = u"search.test"_s;
const QString Query = u"qt"_s;

// A desktop that never opens anything.
class QuietDesktop : public Desktop
{
public:
    void openUrl(const QUrl&) override {}
    void showMessage(QWidget*, const QString&) override {}
    void showError(QWidget*, const QString& text) override { qFatal("error report: %s", qPrintable(text)); }
};

// `count` result links, each an article the walk lists, numbered from `first`.
QList<test::FakeLink> articles(int first, int count)
{
    QList<test::FakeLink> links;
    links.reserve(count + 1);
    for (int n = first; n < first + count; ++n)
        links.append({u"https://soft%1.example/soft/%2.htm"_s.arg(n % 97).arg(n), u"软件 %1 下载"_s.arg(n)});
    return links;
}

// The same articles shaped as the engine lists them: each linked twice, from the site's name with a
// breadcrumb of its address, then from its title in a heading, which retitles the row.
QList<test::FakeLink> engineShapedArticles(int first, int count)
{
    QList<test::FakeLink> links;
    links.reserve(2 * count);
    for (int n = first; n < first + count; ++n) {
        const QString address = u"https://soft%1.example/soft/%2.htm"_s.arg(n % 97).arg(n);
        links.append({address, u"soft%1.example\nhttps://soft%1.example › soft"_s.arg(n % 97)});
        links.append({address, u"软件 %1 下载"_s.arg(n), true});
    }
    return links;
}

struct Window
{
    test::FakeBrowser* browser = new test::FakeBrowser;
    test::ManualPageTimer* timer = new test::ManualPageTimer;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::make_unique<QuietDesktop>(),
                std::unique_ptr<PageTimer>(timer)};
    QAbstractItemModel* results = form.findChild<QListView*>(u"ListBox_Title"_s)->model();

    Window()
    {
        form.setSearchHost(SearchHost);
        form.findChild<QComboBox*>(u"ComboBox_Search"_s)->setEditText(Query);
        form.show();
        QApplication::processEvents();
    }

    // Starts a search and completes its first page; returns when the walk is over.
    void harvestFirstPage()
    {
        form.Button_Search1Click();
        browser->finishNavigation();
        QApplication::processEvents();
    }
};

// A whole page of `rows` articles, from the click on "查询" to the end of its walk; with a second argument of
// 1, each article is linked the engine's way (twice, the second link retitling the row).
void BM_HarvestPage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool engineShaped = state.range(1) != 0;
    Window window;
    window.browser->setPage(SearchAddress(SearchHost, Query),
                            engineShaped ? engineShapedArticles(0, rows) : articles(0, rows));
    for (auto _ : state) {
        window.harvestFirstPage();
        if (window.results->rowCount() != rows)
            state.SkipWithError("the page's rows were not all listed");
    }
    state.counters["per_row"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The next result page's 1,000 articles added to a list that already holds `rows`: the cost of a row at
// that length, whatever it took to get there.
void BM_AddRowsToList(benchmark::State& state)
{
    const int rows = int(state.range(0));
    constexpr int added = 1000;
    const QString next = u"https://search.test/search?q=qt&first=11"_s;
    Window window;
    QList<test::FakeLink> first = articles(0, rows);
    first.append({next, u"2"_s});
    window.browser->setPage(SearchAddress(SearchHost, Query), first);
    window.browser->setPage(next, articles(rows, added));
    for (auto _ : state) {
        state.PauseTiming();
        window.harvestFirstPage();
        window.timer->advance(3000); // the tick loads the queued page
        state.ResumeTiming();
        window.browser->finishNavigation();
        QApplication::processEvents();
        state.PauseTiming();
        if (window.results->rowCount() != rows + added)
            state.SkipWithError("the second page's rows were not all listed");
        state.ResumeTiming();
    }
    state.counters["per_row"] =
        benchmark::Counter(double(added), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_HarvestPage)
    ->ArgNames({"rows", "engine_shaped"})
    ->ArgsProduct({{1000, 20'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_AddRowsToList)->Arg(1000)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The window keeps its place in the settings: a benchmark keeps its own, away from the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
