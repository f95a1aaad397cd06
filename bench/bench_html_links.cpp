// Parse + link extraction of a 1 MiB result-like page; plain links against the result items of each engine.
//   BM_ExtractLinks                   the links of the 1 MiB page
//   BM_PlainLinks/<n>                 the links of a page of n plain links
//   BM_EnginePage/<engine>/<n>        a page of n results in the engine's shape: the parse, then every read of
//                                     its items a run makes (the kind of page, the true addresses, the
//                                     items' links, the addresses listed), as the page's harvest does them
//   BM_EngineItems/<engine>/<n>       those reads alone, on the page parsed once
//   bench_html_links [benchmark flags]      the benchmark
//   bench_html_links --write-page=<file>    writes the page, for the comparison with other parsers
//   bench_html_links --peak-memory          peak resident memory of one extraction above the idle process
#include "ResultPage.h"
#include "browser/HtmlLinks.h"
#include "browser/LegacyCodec.h"
#include "browser/SavedPageBrowser.h"
#include "search/EngineProfile.h"
#include "search/engines/EngineRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using kestrova::bench::makeResultPage;
using kestrova::bench::resultPageAddress;

void extractLinksOf(benchmark::State& state, const QByteArray& page)
{
    const QUrl address(QString::fromLatin1(resultPageAddress));
    qsizetype links = 0;
    for (auto _ : state) {
        const kestrova::LinkList list = kestrova::extractLinks(page, address);
        links = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["links"] = double(links);
    state.counters["page_bytes"] = double(page.size());
}

void BM_ExtractLinks(benchmark::State& state)
{
    extractLinksOf(state, makeResultPage());
}
BENCHMARK(BM_ExtractLinks)->Unit(benchmark::kMillisecond);

// The same page served as GBK, as many Chinese download sites still are: the decoding comes first.
void BM_ExtractLinksGbk(benchmark::State& state)
{
    QByteArray utf8 = makeResultPage();
    utf8.replace("charset=utf-8", "charset=gbk");
    extractLinksOf(state, kestrova::LegacyCodec("GBK").encode(QString::fromUtf8(utf8)));
}
BENCHMARK(BM_ExtractLinksGbk)->Unit(benchmark::kMillisecond);

void BM_PlainLinks(benchmark::State& state)
{
    const QByteArray page = kestrova::bench::makePlainLinksPage(int(state.range(0)));
    const QUrl address(QString::fromLatin1(resultPageAddress));
    qsizetype links = 0;
    for (auto _ : state) {
        const kestrova::LinkList list = kestrova::extractLinks(page, address);
        links = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["links"] = double(links);
    state.counters["page_bytes"] = double(page.size());
}
BENCHMARK(BM_PlainLinks)->Arg(10)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

const char* const engines[] = {"bing", "so", "sogou"};

// The reads of one page's items a run makes: what kind of page it is, the true addresses behind its
// redirects, the links of its items (never pages to load), the addresses it lists.
qsizetype readItems(const kestrova::EngineProfile& engine, const kestrova::WebBrowser& browser)
{
    const kestrova::PageKind kind = engine.classify(browser);
    const QHash<QString, QString> targets = engine.trueAddresses(browser);
    const QSet<QString> itemLinks = engine.resultItemLinks(browser);
    benchmark::DoNotOptimize(itemLinks.size());
    const QStringList addresses = engine.resultAddresses(browser);
    benchmark::DoNotOptimize(kind);
    benchmark::DoNotOptimize(targets.size());
    return addresses.size();
}

// The page loaded into a saved-page browser, which parses it as the network browser does.
std::unique_ptr<kestrova::SavedPageBrowser> loaded(const QByteArray& page, const QString& address)
{
    auto browser = std::make_unique<kestrova::SavedPageBrowser>(page, QUrl(address));
    browser->Navigate(address);
    while (browser->Busy())
        QCoreApplication::processEvents();
    return browser;
}

void BM_EnginePage(benchmark::State& state, const char* engineName)
{
    const QByteArray name(engineName);
    const QByteArray page = kestrova::bench::makeEnginePage(name, int(state.range(0)));
    const QString address = kestrova::bench::enginePageAddress(name);
    const auto engine = kestrova::EngineRegistry::instance().make(QString::fromLatin1(name));
    qsizetype items = 0;
    for (auto _ : state)
        items = readItems(*engine, *loaded(page, address));
    state.counters["items"] = double(items);
    state.counters["page_bytes"] = double(page.size());
}

void BM_EngineItems(benchmark::State& state, const char* engineName)
{
    const QByteArray name(engineName);
    const QByteArray page = kestrova::bench::makeEnginePage(name, int(state.range(0)));
    const QString address = kestrova::bench::enginePageAddress(name);
    const auto engine = kestrova::EngineRegistry::instance().make(QString::fromLatin1(name));
    qsizetype items = 0;
    int elements = 0;
    for (auto _ : state) {
        // A page read for the first time: the browser keeps what was read of its document.
        state.PauseTiming();
        const auto browser = loaded(page, address);
        state.ResumeTiming();
        items = readItems(*engine, *browser);
        state.PauseTiming();
        elements = browser->elementCount(QStringLiteral("*"));
        state.ResumeTiming();
    }
    state.counters["items"] = double(items);
    state.counters["elements"] = double(elements);
}

void registerEngineBenchmarks()
{
    for (const char* engine : engines) {
        benchmark::RegisterBenchmark((std::string("BM_EnginePage/") + engine).c_str(), BM_EnginePage, engine)
            ->Arg(10)
            ->Arg(1'000)
            ->Arg(50'000)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_EngineItems/") + engine).c_str(), BM_EngineItems, engine)
            ->Arg(10)
            ->Arg(1'000)
            ->Arg(50'000)
            ->Unit(benchmark::kMillisecond);
    }
}

// The field is given with its colon. For a line "VmHWM:", tab, "12345 kB", the number is read from
// after the tab and stops at the blank, giving 12345. Returns -1 if the file or the field is not
// there.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    return -1;
}

int peakMemory()
{
    const QByteArray page = makeResultPage();
    const QUrl address(QString::fromLatin1(resultPageAddress));
    // The idle process: page in memory, nothing parsed yet. Reset the peak mark to it, then parse once.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long idle = statusKiB("VmRSS:");
    const kestrova::LinkList list = kestrova::extractLinks(page, address);
    const long peak = statusKiB("VmHWM:");
    std::printf("{\"idle_kib\": %ld, \"peak_kib\": %ld, \"above_idle_kib\": %ld, \"links\": %lld, \"page_bytes\": "
                "%lld}\n",
                idle, peak, peak - idle, static_cast<long long>(list.size()), static_cast<long long>(page.size()));
    return idle > 0 && peak > 0 ? 0 : 1;
}

int writePage(const char* path)
{
    const QByteArray page = makeResultPage();
    QFile file(QString::fromLocal8Bit(path));
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    // Relative links in the written page need this base address, so it goes to standard output,
    // while errors go to standard error.
    std::printf("%s\n", resultPageAddress);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-page=", 13) == 0)
            return writePage(argv[i] + 13);
        if (std::strcmp(argv[i], "--peak-memory") == 0)
            return peakMemory();
    }
    registerEngineBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
