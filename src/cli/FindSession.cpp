#include "cli/FindSession.h"

#include "browser/ChosenBrowser.h"
#include "cli/RowFormat.h"
#include "cli/TerminalLine.h"
#include "search/engines/EngineRegistry.h"

#include <QSettings>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

BrowserKind ChooseBrowser(const FindOptions& options)
{
    if (const std::optional<BrowserKind> given = parseBrowserKind(options.browser))
        return *given;
    // As the window would choose: what it was last told, else Chromium when one is found.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, u"Kestrova"_s, u"Kestrova"_s);
    return browserKindOr(settings.value(QLatin1StringView(browserKindKey)).toString());
}

void ConfigureEngines(SearchRun& run, const FindOptions& options)
{
    const EngineRegistry& registry = EngineRegistry::instance();
    auto engines = registry.makeChoice(options.engine);
    if (engines.empty())
        engines = registry.makeChoice(registry.defaultName());
    // The build's search host is the default engine's; one given on the command line is every engine's.
    for (const auto& engine : engines)
        if (options.hostGiven || engine->name() == registry.defaultName())
            engine->setHost(options.searchHost);
    run.setEngines(std::move(engines));
}

FindSession::FindSession(FindOptions options, LineWriter& out, LineWriter& messages, bool showProgress,
                         std::unique_ptr<WebBrowser> browser, std::unique_ptr<PageTimer> timer, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_out(out), m_messages(messages), m_showProgress(showProgress),
      m_session(browser ? std::move(browser) : std::make_unique<ChosenBrowser>(ChooseBrowser(m_options)),
                timer ? std::move(timer) : std::make_unique<PageTimer>())
{
    SearchRun& run = m_session.run();
    if (auto* chosen = qobject_cast<ChosenBrowser*>(&m_session.browser())) {
        // Why Chromium stands aside, said once; and the visit a person makes before searching.
        connect(chosen, &ChosenBrowser::fellBack, this, &FindSession::say);
        run.setFirstVisits(true);
    }
    ConfigureEngines(run, m_options);
    m_holdRows = m_options.format == RowFormat::Json && run.engineCount() > 1;
    run.setPageLimit(m_options.pageLimit);
    run.setSpeedTextSource([speed = m_options.speedText] { return speed; });
    // Nobody waits for a button here: the run is over once its last page is walked.
    run.setEndsAtLastPage(true);

    connect(&m_session, &SearchSession::errorReported, this, &FindSession::say);
    connect(&run, &SearchRun::rowsHarvested, this, [this](int, int first, int count) { printRows(first, count); });
    connect(&run, &SearchRun::runEnded, this, &FindSession::finish);
    if (m_showProgress)
        connect(&m_session.status(), &StatusLine::activityChanged, this, &FindSession::showActivity);
}

void FindSession::start()
{
    m_session.startSearch(m_options.query);
}

void FindSession::interrupt()
{
    printHeldRows();
    end(interruptedStatus);
}

void FindSession::printRows(int first, int count)
{
    if (m_holdRows)
        return;
    const QString progress = m_progress;
    clearProgress();
    const ResultList& results = m_session.results();
    for (int row = first; row < first + count && !m_over; ++row) {
        if (!m_out.write(FormatRow(m_options.format, results.at(row)))) {
            // A reader that went away ends the run quietly, as it would end a tool it had killed.
            if (m_out.error() == EPIPE) {
                end(brokenPipeStatus);
            } else {
                say(u"Cannot write the results: %1"_s.arg(QString::fromLocal8Bit(std::strerror(m_out.error()))));
                end(1);
            }
            return;
        }
        m_printed = row + 1;
    }
    if (!progress.isEmpty() && !m_over)
        showActivity(progress);
}

void FindSession::printHeldRows()
{
    if (!m_holdRows || m_over)
        return;
    m_holdRows = false;
    const int count = m_session.results().count();
    if (count > m_printed)
        printRows(m_printed, count - m_printed);
}

void FindSession::showActivity(const QString& text)
{
    if (m_over)
        return;
    const int total = m_session.run().pagesTotal();
    m_progress = total > 0 ? u"[%1/%2] %3"_s.arg(m_session.run().pagesDone()).arg(total).arg(text) : text;
    // Written over in place: a run of fifty pages is one line, not a hundred. A line that wrapped could not
    // be, so it is cut to the terminal's width (less one column, where some terminals wrap already).
    const int columns = m_messages.columns();
    const QString line = u"kestrova-find: "_s + m_progress.simplified();
    m_messages.write("\r\x1b[K" + FitToColumns(line, columns > 1 ? columns - 1 : 0).toUtf8());
}

void FindSession::finish(const RunOutcome& outcome)
{
    if (m_over)
        return;
    printHeldRows();
    if (m_over)
        return;
    const bool failed = outcome.kind == RunOutcome::Kind::FirstPageFailed ||
                        outcome.kind == RunOutcome::Kind::Challenge || outcome.kind == RunOutcome::Kind::EmptySkeleton;
    if (failed || m_showProgress) {
        // The detail's lines (the address, then the reason) read as one: "address: reason".
        const QStringList detail = outcome.detail.split(u'\n', Qt::SkipEmptyParts);
        say(detail.isEmpty() ? outcome.status : outcome.status + u" ("_s + detail.join(u": "_s) + u')');
    }
    end(failed ? 1 : 0);
}

void FindSession::end(int status)
{
    if (m_over)
        return;
    m_over = true;
    // The last progress line stays, ended as a line, so the shell's prompt starts on a line of its own.
    if (!m_progress.isEmpty())
        m_messages.write("\n");
    m_progress.clear();
    m_session.close();
    emit ended(status);
}

void FindSession::clearProgress()
{
    if (m_progress.isEmpty())
        return;
    m_messages.write("\r\x1b[K");
    m_progress.clear();
}

void FindSession::say(const QString& text)
{
    clearProgress();
    // Always one line, whatever the text holds.
    m_messages.write((u"kestrova-find: "_s + text.simplified() + u'\n').toUtf8());
}

} // namespace kestrova::cli
