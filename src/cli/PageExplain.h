#pragma once

#include <QString>
#include <QUrl>

namespace kestrova {
class SearchSession;
}

namespace kestrova::cli {

// kestrova-find --from-file PAGE --explain: what each rule of the engine's definition found on the saved
// page, once the run has walked it as its first page: the result items, their title links and true
// addresses (the first few), the page's kind and the rule that decided it, the pages it would load next and
// the rows: what a user needs to mend a definition after the engine's markup changed.
QString ExplainPage(SearchSession& session, const QUrl& address);

} // namespace kestrova::cli
