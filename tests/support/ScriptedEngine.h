#pragma once

#include "LocalEngine.h"

#include <QByteArray>

namespace kestrova::test {

// A local search engine that, like the real one, serves its later result pages only to a client that ran
// the first page's script: page 1's script sets a cookie, and a request for a later page without it gets
// page 1 again. Five pages deep (page 1's pager links pages 2 to 5), each shaped as the engine's own result
// page (ol#b_results, li.b_algo with the title in an h2, the counter, li.b_pag), with made-up download
// sites. routes() serves it on the engine's /search.
class ScriptedEngine : public LocalEngine
{
public:
    static constexpr int pages = 5;
    static constexpr int resultsPerPage = 4;

    // Routes /search (and /, the home page a first visit loads) on the server.
    void routes();
    // The rows the finder lists for a page, "text<|>address".
    static QStringList rowsOf(int page);
    // A result page as served; page 1 carries the script and the pager.
    static QByteArray resultPage(int page);
    // The query a run asks for.
    static QString query() { return QStringLiteral("zip"); }
};

} // namespace kestrova::test
