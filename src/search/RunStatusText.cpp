/*
 * Turns a run's progress and outcome into the Chinese sentences that describe it:
 * RunProgressText() speaks while it runs, RunOutcomeText() sums up its outcome, and
 * EmptyListText() explains a list that shows no rows.
 */
#include "search/RunStatusText.h"

#include "search/SearchRun.h"

using namespace Qt::StringLiterals;

namespace kestrova {

QString RunProgressText(const RunProgress& progress)
{
    if (!progress.running)
        return {};
    // The total is left out unless it is above 0: page 2 of 5 reads “第2页 / 共5页”, without a total
    // just “第2页”.
    const QString of = progress.pages > 0 ? u" / 共%1页"_s.arg(progress.pages) : QString();
    QString text;
    if (progress.loading)
        text = u"正在载入 %1 第%2页%3"_s.arg(progress.engineName).arg(progress.page).arg(of);
    else if (progress.page > 0)
        text = u"等待载入 %1 第%2页%3"_s.arg(progress.engineName).arg(progress.page).arg(of);
    else
        text = u"%1 已载入 %2 页"_s.arg(progress.engineName).arg(progress.done);
    if (progress.engines > 1)
        text += u"（搜索引擎 %1 / %2）"_s.arg(progress.engine).arg(progress.engines);
    return text;
}

QString RunOutcomeText(const RunOutcome& outcome, int rows)
{
    // A run over several engines ends with each engine's part, whole: "查询完毕：Bing 5页 · 360搜索 10页".
    if (outcome.engineCount > 1 && outcome.kind != RunOutcome::Kind::Stopped)
        return outcome.status;
    if (outcome.kind == RunOutcome::Kind::FirstPageFailed && outcome.pagesLoaded == 0)
        return u"查询结束：第1页未能载入，没有找到资源"_s;
    const QString head = outcome.kind == RunOutcome::Kind::Stopped ? u"已停止："_s : u"查询结束："_s;
    // For example, a stopped run with 3 pages loaded, 12 rows and 1 failed page reads “已停止：载入 3
    // 页，找到 12 个资源，1 页未能载入”.
    QString text = head + u"载入 %1 页，找到 %2 个资源"_s.arg(outcome.pagesLoaded).arg(rows);
    if (outcome.failedPages > 0)
        text += u"，%1 页未能载入"_s.arg(outcome.failedPages);
    return text;
}

QString EmptyListText(bool ended, const RunOutcome& outcome, int rows, int shown, const QString& filter)
{
    if (shown > 0)
        return {};
    // Rows exist but none is shown, so the filter hides them all; this is said even while the run
    // goes on, whereas finding nothing is said only at its end.
    if (rows > 0)
        return u"没有与“%1”相符的行（共找到 %2 行）"_s.arg(filter.simplified()).arg(rows);
    if (!ended)
        return {};
    QString text = u"没有找到下载页面"_s;
    // What panel 0 says, when it is more than "done": a check, an empty page, a failure, each engine's part.
    if (outcome.kind != RunOutcome::Kind::Finished || outcome.engineCount > 1 || outcome.failedPages > 0)
        text += u"\n"_s + outcome.status;
    return text;
}

} // namespace kestrova
