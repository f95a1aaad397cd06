#pragma once

#include "FakeBrowser.h"
#include "ManualPageTimer.h"
#include "search/EncodeQuery.h"
#include "search/ResultList.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"

#include <QAbstractItemModelTester>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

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

// A search session on a scripted browser and a manual timer, as the window and the terminal use it, with
// the speed text and the event pump under the test's control. The references name what the session owns.
struct SearchHarness
{
    SearchSession session{std::make_unique<FakeBrowser>(), std::make_unique<ManualPageTimer>()};
    FakeBrowser& browser = static_cast<FakeBrowser&>(session.browser());
    ResultList& results = session.results();
    UniqueLineList& pageQueue = session.pageQueue();
    StatusLine& status = session.status();
    ManualPageTimer& timer = static_cast<ManualPageTimer&>(session.timer());
    SearchRun& run = session.run();
    // Every model the run fills is checked for consistent signals as it changes.
    QAbstractItemModelTester resultsTester{&results, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester queueTester{&pageQueue, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QString speed = QStringLiteral("中等");
    // Called from the pump after each link, with the number of pumps before it.
    std::function<void(int)> onPump;
    int pumps = 0;
    QStringList errors;
    QList<qint64> tickTimes;
    // The virtual time at which each navigation started, and its address.
    QList<std::pair<qint64, QString>> navigationTimes;

    SearchHarness()
    {
        run.setSpeedTextSource([this] { return speed; });
        run.setEventPump([this] {
            const int number = pumps++;
            if (onPump)
                onPump(number);
        });
        QObject::connect(&session, &SearchSession::errorReported, &session,
                         [this](const QString& message) { errors << message; });
        QObject::connect(&timer, &PageTimer::timeout, &session, [this] { tickTimes << timer.now(); });
        browser.setNavigateHook([this](const QString& address, NavigationId) {
            navigationTimes.append({timer.now(), address});
        });
    }

    // Starts a search for `query` whose first page holds `links`, and completes that page.
    void searchAndLoad(const QString& query, const QList<FakeLink>& links)
    {
        browser.setPage(searchAddress(query), links);
        session.startSearch(query);
        browser.finishNavigation();
    }

    // Walks `links` as the first result page of a search, the document standing at `location` (where the
    // search address redirected to).
    void walkFirstPage(const QList<FakeLink>& links, const QString& location = searchAddress(u"a"_s))
    {
        browser.setRedirect(searchAddress(u"a"_s), location);
        searchAndLoad(u"a"_s, links);
    }

    // Sends the run to its next queued page with a tick, then completes that page holding `links`.
    void tickAndLoad(const QList<FakeLink>& links)
    {
        timer.advance(timer.remaining());
        browser.setPage(browser.pendingAddress(), links);
        browser.finishNavigation();
    }
};

} // namespace kestrova::test
