// The walk of a completed page, with events pumped after every link as in the program.
//   BM_Walk/<n>            a page of n download-article links, all of them new results
//   BM_WalkWithoutPump/<n> the same without the event pump
//   BM_WalkResultPage      the walk alone over a 1 MiB result-like page (links already parsed)
//   BM_HarvestResultPage   the whole harvest of that page: HTML parse, then the walk
#include "ResultPage.h"
#include "browser/HtmlLinks.h"
#include "browser/WebBrowser.h"
#include "search/PageTimer.h"
#include "search/SearchRun.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"

#include <QCoreApplication>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrova;

// Serves reads from one immutable link snapshot, the way the program's browser does.
class SnapshotBrowser : public WebBrowser
{
public:
    void show(LinkDocument document) { m_document = std::move(document); }

    void Navigate(const QString&) override {}
    bool Busy() const override { return false; }
    // A result page of the engine, so that every address goes through the redirect check as in the program.
    QString LocationURL() const override { return QStringLiteral("https://cn.bing.com/search?q=%E4%B8%8B%E8%BD%BD"); }
    int linkCount() const override { return static_cast<int>(current().size()); }
    QString href(int index) const override { return at(index).href; }
    QString innerText(int index) const override { return at(index).innerText; }

private:
    const LinkList& current() const
    {
        if (!m_document)
            throw BrowserError("no document");
        return *m_document;
    }
    const Link& at(int index) const
    {
        const LinkList& links = current();
        if (index < 0 || index >= links.size())
            throw BrowserError("link index past the end");
        return links.at(index);
    }

    LinkDocument m_document;
};

struct Finder
{
    SnapshotBrowser browser;
    UniqueLineList results;
    UniqueLineList pageQueue;
    StatusLine status;
    PageTimer timer;
    SearchRun run{browser, results, pageQueue, status, timer}; // default pump: QCoreApplication::processEvents

    void reset()
    {
        results.clear();
        pageQueue.clear();
        timer.setEnabled(false);
    }
};

LinkDocument articleLinks(int count)
{
    auto links = std::make_shared<LinkList>();
    links->reserve(count);
    for (int i = 0; i < count; ++i)
        links->append(
            {QStringLiteral("https://www.example.net/soft/%1.htm").arg(i), QStringLiteral("软件下载 %1").arg(i)});
    return links;
}

void BM_Walk(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Finder finder;
    finder.browser.show(articleLinks(count));
    for (auto _ : state) {
        state.PauseTiming();
        finder.reset();
        state.ResumeTiming();
        finder.run.downloadComplete();
    }
    if (finder.results.count() != count)
        state.SkipWithError("not every link was listed");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_link"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Walk)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same walk with no event pump, to tell the walk's own cost from the event loop's.
void BM_WalkWithoutPump(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Finder finder;
    finder.run.setEventPump({});
    finder.browser.show(articleLinks(count));
    for (auto _ : state) {
        state.PauseTiming();
        finder.reset();
        state.ResumeTiming();
        finder.run.downloadComplete();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_link"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_WalkWithoutPump)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

const QByteArray& resultPage()
{
    static const QByteArray page = bench::makeResultPage();
    return page;
}

void BM_WalkResultPage(benchmark::State& state)
{
    const QUrl address(QString::fromLatin1(bench::resultPageAddress));
    Finder finder;
    finder.browser.show(std::make_shared<const LinkList>(extractLinks(resultPage(), address)));
    for (auto _ : state) {
        state.PauseTiming();
        finder.reset();
        state.ResumeTiming();
        finder.run.downloadComplete();
    }
    state.counters["links"] = finder.browser.linkCount();
    state.counters["listed"] = finder.results.count();
    state.counters["queued"] = finder.pageQueue.count();
}
BENCHMARK(BM_WalkResultPage)->Unit(benchmark::kMillisecond);

void BM_HarvestResultPage(benchmark::State& state)
{
    const QUrl address(QString::fromLatin1(bench::resultPageAddress));
    Finder finder;
    for (auto _ : state) {
        state.PauseTiming();
        finder.reset();
        state.ResumeTiming();
        finder.browser.show(std::make_shared<const LinkList>(extractLinks(resultPage(), address)));
        finder.run.downloadComplete();
    }
    state.counters["page_bytes"] = double(resultPage().size());
    state.counters["links"] = finder.browser.linkCount();
    state.counters["listed"] = finder.results.count();
}
BENCHMARK(BM_HarvestResultPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the pump needs an application, as in the program
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
