// Peak memory of the browser loading oversized answers. For each case a fresh process loads a small page
// first (network stack and parser warmed up), notes its peak RSS as the idle figure, then loads the case
// and notes the peak again. The server runs in this process, the loads in children.
// Usage: browser_peak_rss             prints a table
//        browser_peak_rss <warm-up address> <address>   (the child)
#include "LocalHttpServer.h"
#include "browser/NetworkBrowser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

using kestrova::NetworkBrowser;
using kestrova::test::HttpResponse;
using kestrova::test::LocalHttpServer;

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident now, from /proc (Linux); -1 elsewhere.
long currentRssKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

bool load(NetworkBrowser& browser, const QString& address)
{
    QSignalSpy complete(&browser, &NetworkBrowser::DownloadComplete);
    browser.Navigate(address);
    while (browser.Busy())
        if (!complete.wait(120'000))
            return false;
    return true;
}

int child(const QString& warmUp, const QString& address)
{
    NetworkBrowser browser;
    browser.setTransferTimeout(std::chrono::minutes(2));
    if (!load(browser, warmUp))
        return 1;
    const long idle = peakRssKiB();
    QElapsedTimer clock;
    clock.start();
    if (!load(browser, address))
        return 1;
    const long peak = peakRssKiB();
    const qint64 elapsed = clock.elapsed();
    // What stays held once the page is in: the document, and the parser kept for the next page.
    std::printf("%ld %ld %ld %lld %d\n", idle, peak, currentRssKiB(), elapsed, int(browser.linkCount()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3)
        return child(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));

    const QByteArray html = "text/html; charset=utf-8";
    const QByteArray start = "<!DOCTYPE html><a href=\"/soft/1.htm\">first</a>";
    const QByteArray filler = "<div><a href=\"/soft/x.htm\">x</a></div>\n";
    const qint64 cap = NetworkBrowser::maximumPageSize;
    const struct
    {
        const char* name;
        HttpResponse response;
    } cases[] = {
        {"small page", HttpResponse::html(start)},
        {"8 MiB page of links, at the cap", HttpResponse::streamed({{"Content-Type", html}}, cap, start, filler, true)},
        {"50 MB, length declared", HttpResponse::streamed({{"Content-Type", html}}, 50'000'000, start, filler, true)},
        {"50 MB, no length (until close)", HttpResponse::streamed({{"Content-Type", html}}, 50'000'000, start, filler)},
        {"gzip bomb, 1 GiB inflated", HttpResponse::gzipped(html, start, qint64(1) << 30)},
    };

    LocalHttpServer server;
    if (!server.listen())
        return 1;
    server.route("/warm-up", HttpResponse::html(start));
    std::printf("%-34s %10s %10s %10s %10s %8s %6s\n", "case", "body", "idle KiB", "peak KiB", "after KiB", "ms",
                "links");
    int index = 0;
    for (const auto& [name, response] : cases) {
        const QByteArray path = "/case" + QByteArray::number(index++);
        server.route(path, response);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server lives in this event loop: it turns until the child is done.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start(QCoreApplication::applicationFilePath(), {server.url(QStringLiteral("/warm-up")).toString(),
                                                                server.url(QString::fromLatin1(path)).toString()});
        loop.exec();
        const QList<QByteArray> figures = process.readAllStandardOutput().simplified().split(' ');
        const qsizetype body = response.raw ? 0 : response.body.size();
        if (process.exitCode() != 0 || figures.size() != 5) {
            std::printf("%-34s failed\n", name);
            continue;
        }
        std::printf("%-34s %10s %10s %10s %10s %8s %6s\n", name,
                    body ? QByteArray::number(body).constData() : "streamed", figures[0].constData(),
                    figures[1].constData(), figures[2].constData(), figures[3].constData(), figures[4].constData());
    }
    return 0;
}
