/*
 * Runs one page from disk through a SearchSession on a SavedPageBrowser and prints the outcome.
 * start() reads the file, builds the session and connects its signals before the run begins; the
 * browser's completion signal then leads to pageWalked(), which prints and picks the exit status.
 * Both finish through end(), which may emit ended() while start() is still running, so a receiver
 * has to be connected beforehand.
 */
#include "cli/PageReplay.h"

#include "browser/NetworkBrowser.h"
#include "browser/SavedPageBrowser.h"
#include "cli/FindSession.h"
#include "cli/PageExplain.h"
#include "cli/PageFile.h"
#include "cli/RowFormat.h"
#include "search/SearchSession.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kestrova::cli {

PageReplay::PageReplay(FindOptions options, LineWriter& out, LineWriter& messages, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_out(out), m_messages(messages)
{}

// Defined here because the header only forward-declares SearchSession, and unique_ptr needs the
// complete type to delete it.
PageReplay::~PageReplay() = default;

void PageReplay::start()
{
    // Bounded as a served page is: a page over the browser's cap fails as that page would.
    const PageFile file = ReadPageFile(m_options.fromFile, NetworkBrowser::maximumPageSize);
    // A path that is not a regular file gives status 2, like a usage error; a file that cannot be
    // read gives 1.
    if (file.status == PageFile::Status::NotRegular) {
        m_messages.write((u"kestrova-find: %1: not a regular file\n"_s.arg(m_options.fromFile)).toUtf8());
        end(2);
        return;
    }
    if (file.status == PageFile::Status::Unreadable) {
        m_messages.write((u"kestrova-find: cannot read %1: %2\n"_s.arg(m_options.fromFile, file.error)).toUtf8());
        end(1);
        return;
    }
    const QUrl address(m_options.address);
    std::unique_ptr<SavedPageBrowser> browser;
    if (file.status == PageFile::Status::TooLarge)
        browser =
            std::make_unique<SavedPageBrowser>(NavigateFailure{NavigateFailure::Kind::TooLarge, 0,
                                                               u"over %1 bytes"_s.arg(NetworkBrowser::maximumPageSize)},
                                               address);
    else
        browser = std::make_unique<SavedPageBrowser>(file.bytes, address);
    m_session = std::make_unique<SearchSession>(std::move(browser));
    SearchRun& run = m_session->run();
    ConfigureEngines(run, m_options);
    // The page is walked as a run's first page; the run goes no further.
    run.setSpeedTextSource([speed = m_options.speedText] { return speed; });
    connect(m_session.get(), &SearchSession::errorReported, this, [this](const QString& message) {
        m_messages.write((u"kestrova-find: "_s + message.simplified() + u'\n').toUtf8());
    });
    // After the session's own handler: the walk and the judgement of the page are over.
    connect(&m_session->browser(), &WebBrowser::DownloadComplete, this, [this](NavigationId navigation) {
        // Only the first navigation is the saved page; completions of later ones are passed over.
        if (navigation == 1)
            pageWalked();
    });
    run.startSearchAt(address.toString(QUrl::FullyEncoded));
    // Covers a run that ended without reaching pageWalked(). If pageWalked() has already finished,
    // end() ignores this second status.
    if (run.phase() == SearchRun::Phase::Ended)
        end(1);
}

void PageReplay::pageWalked()
{
    if (m_over)
        return;
    // Explain wins over pager when both are set. A failed write() has already ended the replay, so
    // the loops just return.
    if (m_options.explain) {
        if (!write(ExplainPage(*m_session, QUrl(m_options.address)).toUtf8()))
            return;
    } else if (m_options.pager) {
        const UniqueLineList& queue = m_session->pageQueue();
        for (int row = 0; row < queue.count(); ++row)
            if (!write(queue.line(row).toUtf8() + '\n'))
                return;
    } else {
        const ResultList& results = m_session->results();
        for (int row = 0; row < results.count(); ++row)
            if (!write(FormatRow(m_options.format, results.at(row))))
                return;
    }
    // What the run would say of the page, when it is not a page of results.
    const QString status = m_session->status().activity();
    // Success is recognised by the exact status text, so rewording it in the status line without
    // changing it here would make each replay exit with 1. It is read before end() closes the
    // session.
    const bool answered = status == u"查询完毕..."_s;
    if (!answered)
        m_messages.write((u"kestrova-find: "_s + status.simplified() + u'\n').toUtf8());
    end(answered ? 0 : 1);
}

// Returns false only after calling end(): quietly when the reader has gone, with a message for
// other errors.
bool PageReplay::write(const QByteArray& line)
{
    if (m_out.write(line))
        return true;
    if (m_out.error() == EPIPE) {
        end(FindSession::brokenPipeStatus);
    } else {
        m_messages.write((u"kestrova-find: Cannot write the results: %1\n"_s.arg(
                              QString::fromLocal8Bit(std::strerror(m_out.error()))))
                             .toUtf8());
        end(1);
    }
    return false;
}

void PageReplay::end(int status)
{
    if (m_over)
        return;
    // Set before close() and the signal, so that a call they lead back to returns at once. The
    // session is closed but not destroyed, since this may be running inside a signal from its own
    // browser.
    m_over = true;
    if (m_session)
        m_session->close();
    emit ended(status);
}

} // namespace kestrova::cli
