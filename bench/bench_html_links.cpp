// Parse + link extraction of a 1 MiB result-like page.
//   bench_html_links [benchmark flags]      the benchmark
//   bench_html_links --write-page=<file>    writes the page, for the comparison with other parsers
//   bench_html_links --peak-memory          peak resident memory of one extraction above the idle process
#include "ResultPage.h"
#include "browser/HtmlLinks.h"
#include "browser/LegacyCodec.h"

#include <QFile>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::printf("%s\n", resultPageAddress);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-page=", 13) == 0)
            return writePage(argv[i] + 13);
        if (std::strcmp(argv[i], "--peak-memory") == 0)
            return peakMemory();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
