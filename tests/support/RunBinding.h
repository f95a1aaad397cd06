#pragma once

#include "browser/WebBrowser.h"
#include "search/PageTimer.h"
#include "search/SearchRun.h"

#include <QString>

#include <exception>
#include <functional>

namespace kestrova::test {

// What the window does with its handlers: forward the browser's download and failure reports and the timer's ticks to
// the run, and end every error the run lets through in `report` instead of the event loop.
inline void bindRun(SearchRun& run, WebBrowser& browser, PageTimer& timer, std::function<void(const QString&)> report)
{
    auto guarded = [report](auto step) {
        return [report, step] {
            try {
                step();
            } catch (const std::exception& error) {
                report(QString::fromUtf8(error.what()));
            }
        };
    };
    QObject::connect(&browser, &WebBrowser::DownloadBegin, &run, guarded([&run] { run.downloadBegin(); }));
    QObject::connect(&browser, &WebBrowser::NavigateError, &run,
                     [&run](const QString& address, const NavigateFailure& failure) {
                         run.navigateError(address, failure);
                     });
    QObject::connect(&browser, &WebBrowser::DownloadComplete, &run, guarded([&run] { run.downloadComplete(); }));
    QObject::connect(&timer, &PageTimer::timeout, &run, guarded([&run] { run.pageStep(); }));
}

} // namespace kestrova::test
