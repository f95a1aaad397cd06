// The walk of a completed page, with events pumped after every link as in the program.
//   BM_Walk/<n>            a page of n download-article links, all of them new results
//   BM_WalkWithoutPump/<n> the same without the event pump
//   BM_WalkResultPage      the walk alone over a 1 MiB result-like page (links already parsed)
//   BM_HarvestResultPage   the whole harvest of that page: HTML parse, then the walk
#include "ResultPage.h"
#include "browser/HtmlLinks.h"
#include "browser/WebBrowser.h"
#include "search/PageTimer.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "search/UniqueLineList.h"

#include <QCoreApplication>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace kestrova;

// Serves reads from one immutable link snapshot, the way the program's browser does. A navigation loads the
// snapshot given to show(), once the bench calls finish().
class SnapshotBrowser : public WebBrowser
{
public:
    void show(LinkDocument document) { m_next = std::move(document); }

    NavigationId Navigate(const QString&) override
    {
        m_pending = ++m_last;
        return m_pending;
    }
    // Reports the navigation under way begun; its document is not in yet.
    void begin() { emit DownloadBegin(m_pending); }
    // Installs the document and reports the navigation complete: the run's walk runs inside.
    void finish()
    {
        m_document = m_next;
        m_documentNavigation = std::exchange(m_pending, 0);
        emit DownloadComplete(m_documentNavigation);
    }
    NavigationId documentNavigation() const override { return m_document ? m_documentNavigation : 0; }
    bool Busy() const override { return m_pending != 0; }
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

    LinkDocument m_next;
    LinkDocument m_document;
    NavigationId m_last = 0;
    NavigationId m_pending = 0;
    NavigationId m_documentNavigation = 0;
};

// The program's search session on the snapshot browser; the run keeps its default pump
// (QCoreApplication::processEvents).
struct Finder
{
    SearchSession session{std::make_unique<SnapshotBrowser>()};
    SnapshotBrowser& browser = static_cast<SnapshotBrowser&>(session.browser());
    const ResultList& results = session.results();
    const UniqueLineList& pageQueue = session.pageQueue();

    Finder()
    {
        // No tick may step the run to another page while a long walk pumps events.
        session.timer().setInterval(int(std::chrono::milliseconds(std::chrono::hours(24)).count()));
    }

    // A new search, its first page under way: the lists are empty and the next finish() walks the page.
    void reset()
    {
        session.startSearch(QStringLiteral("下载"));
        browser.begin();
    }
    void walk() { browser.finish(); }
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
        finder.walk();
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
    finder.session.run().setEventPump({});
    finder.browser.show(articleLinks(count));
    for (auto _ : state) {
        state.PauseTiming();
        finder.reset();
        state.ResumeTiming();
        finder.walk();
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
        finder.walk();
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
        finder.walk();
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
