#pragma once

#include <QString>

namespace kestrova {

struct RunOutcome;

// Where a run stands, as the status area says it: the engine under way (k of n) and that engine's pages.
struct RunProgress
{
    bool running = false;
    int engine = 0;  // 1 for the first engine of the run
    int engines = 0; // engines the run goes through
    QString engineName;
    int page = 0;         // the page on its way, or the next one while the run waits; 0 when none is left
    int pages = 0;        // the engine's pages as far as they are known; 0 until its first page is walked
    int done = 0;         // the engine's pages loaded, failed or given up
    bool loading = false; // `page` is on its way (else it waits for the pace)

    bool operator==(const RunProgress&) const = default;
};

// "正在载入 360搜索 第3页 / 共10页", with "（搜索引擎 2 / 3）" when the run goes through several engines.
QString RunProgressText(const RunProgress& progress);
// How the run ended, said once it has; it stands until the next search. rows: the rows found.
QString RunOutcomeText(const RunOutcome& outcome, int rows);
// What the list area says while it shows no row: that no download page was found (and why, when the
// engine or the network had more to say), or that the filter matches none of the rows found. Empty while
// there is nothing to say: before the first search, while a run is under way, or while rows are shown.
// ended: the latest run has ended, with `outcome`; rows: the rows found; shown: the rows the filter shows.
QString EmptyListText(bool ended, const RunOutcome& outcome, int rows, int shown, const QString& filter);

} // namespace kestrova
