#include "cli/FindSession.h"

#include "cli/RowFormat.h"

#include <cerrno>
#include <cstring>
#include <exception>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

FindSession::FindSession(FindOptions options, LineWriter& out, LineWriter& messages, bool showProgress, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_out(out), m_messages(messages), m_showProgress(showProgress),
      m_run(m_browser, m_results, m_pageQueue, m_status, m_timer)
{
    m_run.setSearchHost(m_options.searchHost);
    m_run.setPageLimit(m_options.pageLimit);
    m_run.setSpeedTextSource([speed = m_options.speedText] { return speed; });

    // As the window's handlers do: the run's steps are driven from here, and what they let through is
    // reported rather than left to the event loop.
    const auto guarded = [this](auto step) {
        return [this, step] {
            if (m_over)
                return;
            try {
                step();
            } catch (const std::exception& error) {
                say(QString::fromUtf8(error.what()));
            }
        };
    };
    connect(&m_browser, &WebBrowser::DownloadBegin, this, guarded([this] { m_run.downloadBegin(); }));
    connect(&m_browser, &WebBrowser::NavigateError, this,
            [this](const QString& address, const NavigateFailure& failure) { m_run.navigateError(address, failure); });
    connect(&m_browser, &WebBrowser::DownloadComplete, this, guarded([this] { m_run.downloadComplete(); }));
    connect(&m_timer, &PageTimer::timeout, this, guarded([this] { m_run.pageStep(); }));

    connect(&m_run, &SearchRun::rowsHarvested, this, &FindSession::printRows);
    connect(&m_run, &SearchRun::runEnded, this, &FindSession::finish);
    if (m_showProgress)
        connect(&m_status, &StatusLine::activityChanged, this, &FindSession::showActivity);
}

void FindSession::start()
{
    try {
        m_run.startSearch(m_options.query);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
    }
    // The run starts nothing when the browser refuses the address; it would then wait for ever.
    if (!m_over && m_run.pagesTotal() == 0) {
        say(u"The search address cannot be loaded."_s);
        end(1);
    }
}

void FindSession::interrupt()
{
    end(interruptedStatus);
}

void FindSession::printRows(int page, int first, int count)
{
    for (int row = first; row < first + count && !m_over; ++row) {
        if (!m_out.write(FormatRow(m_options.format, m_results.line(row), page))) {
            // A reader that went away ends the run quietly, as it would end a tool it had killed.
            if (m_out.error() == EPIPE) {
                end(brokenPipeStatus);
            } else {
                say(u"Cannot write the results: %1"_s.arg(QString::fromLocal8Bit(std::strerror(m_out.error()))));
                end(1);
            }
        }
    }
}

void FindSession::showActivity(const QString& text)
{
    if (m_over)
        return;
    const int total = m_run.pagesTotal();
    say(total > 0 ? u"[%1/%2] %3"_s.arg(m_run.pagesDone()).arg(total).arg(text) : text);
}

void FindSession::finish(const RunOutcome& outcome)
{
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
    m_timer.setEnabled(false);
    emit ended(status);
}

void FindSession::say(const QString& text)
{
    // Always one line, whatever the text holds.
    QString line = text.simplified();
    m_messages.write((u"kestrova-find: "_s + line + u'\n').toUtf8());
}

} // namespace kestrova::cli
