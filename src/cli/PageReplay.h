#pragma once

#include "cli/FindCommandLine.h"
#include "cli/LineWriter.h"

#include <QObject>

#include <memory>

namespace kestrova {
class SearchSession;
}

namespace kestrova::cli {

// kestrova-find --from-file: one saved result page harvested by the search session exactly as a run would
// harvest it when served from its address, with nothing loaded from the network. Prints the page's rows in
// the chosen format, or with --pager the result page addresses the run would load next.
class PageReplay : public QObject
{
    Q_OBJECT
public:
    PageReplay(FindOptions options, LineWriter& out, LineWriter& messages, QObject* parent = nullptr);
    ~PageReplay() override;

    void start();

signals:
    // Sent once, with the process's exit status.
    void ended(int status);

private:
    void pageWalked();
    void end(int status);
    bool write(const QByteArray& line);

    FindOptions m_options;
    LineWriter& m_out;
    LineWriter& m_messages;
    std::unique_ptr<SearchSession> m_session;
    bool m_over = false;
};

} // namespace kestrova::cli
