// The result list at 100,000 rows through the real window (offscreen): a keystroke in the filter box, from
// the text changed to the list laid out again; the list saved in each format; and a page harvested while a
// filter is set, so the rows come through the filter into the batched view.
#include "FakeBrowser.h"
#include "ManualPageTimer.h"
#include "search/EncodeQuery.h"
#include "search/ResultList.h"
#include "search/ResultSaving.h"
#include "search/SearchSession.h"
#include "window/Desktop.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace kestrova;

namespace {

const QString SearchHost = u"search.test"_s;
const QString Query = u"qt"_s;

class QuietDesktop : public Desktop
{
public:
    void openUrl(const QUrl&) override {}
    void showMessage(QWidget*, const QString&) override {}
    void showError(QWidget*, const QString& text) override { qFatal("error report: %s", qPrintable(text)); }
};

ResultRow article(int n)
{
    return {u"软件 %1 下载 - 站点 %2"_s.arg(n).arg(n % 97), u"https://soft%1.example/soft/%2.htm"_s.arg(n % 97).arg(n),
            1 + n / 10};
}

struct Window
{
    test::FakeBrowser* browser = new test::FakeBrowser;
    TForm1 form{std::unique_ptr<WebBrowser>(browser), std::make_unique<QuietDesktop>(),
                std::make_unique<test::ManualPageTimer>()};
    QListView* list = form.findChild<QListView*>(u"ListBox_Title"_s);
    QLineEdit* filterBox = form.findChild<QLineEdit*>(u"Edit_Filter"_s);

    Window()
    {
        form.setSearchHost(SearchHost);
        form.findChild<QComboBox*>(u"ComboBox_Search"_s)->setEditText(Query);
        form.show();
        QApplication::processEvents();
    }
    void fill(int rows)
    {
        ResultList& results = form.session().results();
        for (int n = 0; n < rows; ++n)
            results.append(article(n));
        QApplication::processEvents();
    }
};

// One keystroke a step, typing a word and two numbers and taking them back to an empty box: narrowing,
// widening and clearing alike. Each is timed until the view has laid out and painted the new list.
void BM_FilterKeystroke(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Window window;
    window.fill(rows);
    const QString typed = u"soft 12 下载"_s;
    QStringList steps;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        steps.append(typed.left(n));
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        steps.append(typed.left(n));
    qsizetype step = 0;
    for (auto _ : state) {
        window.filterBox->setText(steps.at(step));
        window.list->viewport()->repaint();
        QApplication::processEvents();
        step = (step + 1) % steps.size();
    }
    if (window.list->model()->rowCount() != rows)
        state.SkipWithError("the list was not whole again after the box was emptied");
}

// The whole list saved, in each format, to a file on the temporary folder's disk.
void BM_SaveList(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const auto layout = RowLayout(state.range(1));
    ResultList results;
    for (int n = 0; n < rows; ++n)
        results.append(article(n));
    QList<int> all(rows);
    std::iota(all.begin(), all.end(), 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"list"_s);
    for (auto _ : state) {
        const QString why = SaveRows(path, layout, results, all);
        if (!why.isEmpty())
            state.SkipWithError(qPrintable(why));
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// A page of `rows` articles harvested from the click on "查询" to the end of its walk while the filter box
// holds a word half of them match: the per-row cost beside bench_result_list's unfiltered BM_HarvestPage.
void BM_HarvestPageFiltered(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Window window;
    QList<test::FakeLink> links;
    for (int n = 0; n < rows; ++n) {
        const ResultRow row = article(n);
        links.append({row.address, n % 2 ? row.text : u"Other %1"_s.arg(n)});
    }
    window.browser->setPage(SearchAddress(SearchHost, Query), links);
    window.filterBox->setText(u"下载"_s);
    for (auto _ : state) {
        window.form.Button_Search1Click();
        window.browser->finishNavigation();
        QApplication::processEvents();
        if (window.list->model()->rowCount() != rows / 2)
            state.SkipWithError("the rows the filter passes were not all listed");
    }
    state.counters["per_row"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FilterKeystroke)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SaveList)
    ->ArgNames({"rows", "layout"})
    ->ArgsProduct({{100'000}, {int(RowLayout::Shown), int(RowLayout::Tsv), int(RowLayout::Json)}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HarvestPageFiltered)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
