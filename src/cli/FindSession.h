#pragma once

#include "browser/BrowserKind.h"
#include "cli/FindCommandLine.h"
#include "cli/LineWriter.h"
#include "search/SearchSession.h"

#include <QObject>

#include <memory>

namespace kestrova::cli {

// The browser the options ask for, else the one the window would use.
BrowserKind ChooseBrowser(const FindOptions& options);

// Gives the run the engines the options name, on their hosts.
void ConfigureEngines(SearchRun& run, const FindOptions& options);

// One search from the terminal: the window's search session on the real browser and timer, its rows printed
// to `out` as each page's walk ends, its progress and status texts to `messages` when asked for, and an exit
// status once it is over. JSON rows of a run over every engine are printed when it ends (or is interrupted),
// so that each names every engine that listed its address. The progress is one line, written over in place
// (carriage return, then erase to the end of the line), and ended with a line break before anything else is
// said and when the run is over.
class FindSession : public QObject
{
    Q_OBJECT
public:
    // Exit statuses besides 0 (the run ended normally), 1 (it found nothing to search, or could not write)
    // and 2 (a usage error, decided before a session exists).
    static constexpr int interruptedStatus = 130;
    static constexpr int brokenPipeStatus = 141;

    // The browser is the network browser and the timer a real one, unless a test gives its own.
    FindSession(FindOptions options, LineWriter& out, LineWriter& messages, bool showProgress,
                std::unique_ptr<WebBrowser> browser = {}, std::unique_ptr<PageTimer> timer = {},
                QObject* parent = nullptr);

    SearchSession& session() { return m_session; }

    void start();
    // Ctrl+C: stop at once; what was printed stays.
    void interrupt();

signals:
    // Sent once, with the process's exit status.
    void ended(int status);

private:
    void printRows(int first, int count);
    void showActivity(const QString& text);
    void finish(const RunOutcome& outcome);
    void end(int status);
    void say(const QString& text);
    void printHeldRows();
    // Takes the progress line off the terminal, so a row or a message can take its place.
    void clearProgress();

    FindOptions m_options;
    LineWriter& m_out;
    LineWriter& m_messages;
    bool m_showProgress;
    bool m_over = false;
    bool m_holdRows = false; // JSON rows of an "all" run wait for its end
    int m_printed = 0;       // rows printed so far
    QString m_progress;      // the progress line on the terminal; empty when none is shown
    SearchSession m_session;
};

} // namespace kestrova::cli
