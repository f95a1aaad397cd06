#pragma once

#include "FakeBrowser.h"
#include "ManualPageTimer.h"
#include "RunBinding.h"
#include "search/EncodeQuery.h"
#include "search/SearchRun.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"

#include <exception>

using namespace Qt::StringLiterals;
#include <functional>

namespace kestrova::test {

inline QString searching()
{
    return QStringLiteral("正在查询...");
}

inline QString done()
{
    return QStringLiteral("查询完毕...");
}

inline QString tally(int count)
{
    return QStringLiteral("共[") + QString::number(count) + QStringLiteral("个资源]");
}

inline QString blankPage()
{
    return QStringLiteral("about:blank");
}

inline QString searchAddress(const QString& query)
{
    return SearchAddress(QStringLiteral("cn.bing.com"), query);
}

// A pager link of the engine's first result page, as its markup gives it once resolved.
inline FakeLink pagerLink(int first, const QString& form = QStringLiteral("PERE"))
{
    return {QStringLiteral("https://cn.bing.com/search?q=%61&setlang=zh&first=%1&FORM=%2").arg(first).arg(form),
            QString::number(first / 10 + 1)};
}

// A download-article link.
inline FakeLink softLink(int number)
{
    return {QStringLiteral("https://www.example.net/soft/%1.htm").arg(number), QStringLiteral("软件 %1").arg(number)};
}

inline QString entryOf(const FakeLink& link)
{
    return link.text + QStringLiteral("<|>") + link.href;
}

inline QStringList entriesOf(std::initializer_list<int> numbers)
{
    QStringList lines;
    for (int number : numbers)
        lines.append(entryOf(softLink(number)));
    return lines;
}

// The run wired to a scripted browser, a manual timer and plain lists, with the speed text and the
// event pump under the test's control.
struct SearchHarness
{
    FakeBrowser browser;
    UniqueLineList results;
    UniqueLineList pageQueue;
    StatusLine status;
    ManualPageTimer timer;
    QString speed = QStringLiteral("中等");
    // Called from the pump after each link, with the number of pumps before it.
    std::function<void(int)> onPump;
    int pumps = 0;
    QStringList errors;
    QList<qint64> tickTimes;
    SearchRun run{browser, results, pageQueue, status, timer};

    SearchHarness()
    {
        run.setSpeedTextSource([this] { return speed; });
        run.setEventPump([this] {
            const int number = pumps++;
            if (onPump)
                onPump(number);
        });
        bindRun(run, browser, timer, [this](const QString& message) { errors << message; });
        QObject::connect(&timer, &PageTimer::timeout, &run, [this] { tickTimes << timer.now(); });
        // Documents set without an address stand at the engine, whose pager links they may hold.
        browser.setLocation(searchAddress(u"a"_s));
    }

    // Starts a search for `query` whose first page holds `links`, and completes that page.
    void searchAndLoad(const QString& query, const QList<FakeLink>& links)
    {
        browser.setPage(searchAddress(query), links);
        run.startSearch(query);
        browser.finishNavigation();
    }
};

} // namespace kestrova::test
