// The two browsers side by side on the same five-page run against the local engine (its later pages served
// only to a client that ran page 1's script, each page padded to the size of a real result page): the time
// per result page, from Navigate to the document handed over, and the peak proportional memory (PSS) of the
// whole process tree. Each run is a child process of its own, so both are measured alike; the engine's
// server runs here.
// Usage: browser_pages [runs]                 prints a table (median of the runs, 3 by default)
//        browser_pages --child <kind> <host>  (one run)
#include "ChromiumTestHome.h"
#include "ResultPage.h"
#include "ScriptedEngine.h"
#include "browser/ChromiumBrowser.h"
#include "browser/NetworkBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrova;
using namespace kestrova::test;

namespace {

// The PSS of a process and all its descendants, in KiB (Linux: /proc/<pid>/smaps_rollup).
long treePssKiB(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    long total = 0;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 pid = it.key();
        while (pid > 1 && pid != root)
            pid = parents.value(pid, 0);
        if (pid != root)
            continue;
        QFile rollup(u"/proc/%1/smaps_rollup"_s.arg(it.key()));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& row : rollup.readAll().split('\n'))
            if (row.startsWith("Pss:"))
                total += row.mid(4).trimmed().split(' ').first().toLong();
    }
    return total;
}

// One five-page run: prints the milliseconds of each page on one line.
int child(const QString& kind, const QString& host)
{
    std::unique_ptr<WebBrowser> browser;
    if (kind == u"chromium"_s)
        browser = std::make_unique<ChromiumBrowser>();
    else
        browser = std::make_unique<NetworkBrowser>();
    QStringList times;
    for (int page = 1; page <= ScriptedEngine::pages; ++page) {
        const QString address =
            page == 1 ? u"https://%1/search?q=zip"_s.arg(host)
                      : u"https://%1/search?q=zip&first=%2&FORM=PERE"_s.arg(host).arg((page - 1) * 10 + 1);
        QElapsedTimer clock;
        clock.start();
        bool failed = false;
        const auto failure = QObject::connect(browser.get(), &WebBrowser::NavigateError, [&] { failed = true; });
        const NavigationId id = browser->Navigate(address);
        if (!QTest::qWaitFor([&] { return !browser->Busy() && browser->documentNavigation() == id; }, 120'000) ||
            failed) {
            std::fprintf(stderr, "page %d did not load\n", page);
            return 1;
        }
        QObject::disconnect(failure);
        times << QString::number(double(clock.nsecsElapsed()) / 1e6, 'f', 1);
        // The later pages must be the engine's own, not page 1 again.
        if (browser->linkCount() == 0 || !browser->href(0).contains(u"example.cn"_s))
            return 1;
    }
    std::printf("%s\n", qPrintable(times.join(u' ')));
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Both trust the engine's certificate: Chromium through the home's NSS database, the light one here.
    const QString unusable = ChromiumTestHome::prepare();
    if (arguments.size() == 4 && arguments.at(1) == u"--child"_s) {
        LocalTlsProxy::trust(QSslCertificate::fromPath(LocalEngine::certificateFile()).value(0));
        return child(arguments.at(2), arguments.at(3));
    }
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;

    ScriptedEngine engine;
    // A real result page is about 100 KiB.
    const QByteArray filler = bench::makeResultPage(100 * 1024);
    engine.routes("<div hidden>" + filler.mid(filler.indexOf("<body>") + 6) + "</div>");
    if (!engine.listen()) {
        std::fprintf(stderr, "browser_pages: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("five result pages of %lld KiB each, %d runs a browser, medians\n",
                static_cast<long long>(ScriptedEngine::resultPage(1, filler).size() / 1024), runs);
    std::printf("%-10s %14s %18s %16s\n", "browser", "page 1 (ms)", "pages 2-5 (ms)", "peak PSS (MB)");
    for (const QString& kind : {u"light"_s, u"chromium"_s}) {
        if (kind == u"chromium"_s && !unusable.isEmpty()) {
            std::printf("%-10s skipped: %s\n", "chromium", qPrintable(unusable));
            continue;
        }
        QList<double> first, later, peaks;
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QCoreApplication::applicationFilePath(), {u"--child"_s, kind, engine.host()});
            if (!process.waitForStarted())
                return 1;
            long peak = 0;
            QTimer sampler;
            QObject::connect(&sampler, &QTimer::timeout,
                             [&] { peak = std::max(peak, treePssKiB(process.processId())); });
            sampler.start(20);
            if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 300'000) ||
                process.exitCode() != 0) {
                std::fprintf(stderr, "browser_pages: the %s run failed\n", qPrintable(kind));
                return 1;
            }
            const QList<QByteArray> times = process.readAllStandardOutput().trimmed().split(' ');
            first << times.value(0).toDouble();
            for (const QByteArray& time : times.mid(1))
                later << time.toDouble();
            peaks << peak / 1024.0;
        }
        std::printf("%-10s %14.1f %18.1f %16.1f\n", qPrintable(kind), median(first), median(later), median(peaks));
    }
    return 0;
}
