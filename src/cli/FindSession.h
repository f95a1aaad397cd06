#pragma once

#include "browser/NetworkBrowser.h"
#include "cli/FindCommandLine.h"
#include "cli/LineWriter.h"
#include "search/PageTimer.h"
#include "search/SearchRun.h"
#include "search/StatusLine.h"
#include "search/UniqueLineList.h"

#include <QObject>

namespace kestrova::cli {

// One search from the terminal: the window's run on the real browser and timer, its rows printed to
// `out` as each page's walk ends, its progress and status texts to `messages` when asked for, and an exit
// status once it is over.
class FindSession : public QObject
{
    Q_OBJECT
public:
    // Exit statuses besides 0 (the run ended normally) and 1 (it found nothing to search).
    static constexpr int interruptedStatus = 130;
    static constexpr int brokenPipeStatus = 141;

    FindSession(FindOptions options, LineWriter& out, LineWriter& messages, bool showProgress,
                QObject* parent = nullptr);

    void start();
    // Ctrl+C: stop at once; what was printed stays.
    void interrupt();

signals:
    // Sent once, with the process's exit status.
    void ended(int status);

private:
    void printRows(int page, int first, int count);
    void showActivity(const QString& text);
    void finish(const RunOutcome& outcome);
    void end(int status);
    void say(const QString& text);

    FindOptions m_options;
    LineWriter& m_out;
    LineWriter& m_messages;
    bool m_showProgress;
    bool m_over = false;

    NetworkBrowser m_browser;
    UniqueLineList m_results;
    UniqueLineList m_pageQueue;
    StatusLine m_status;
    PageTimer m_timer;
    SearchRun m_run; // last: it works on everything above
};

} // namespace kestrova::cli
