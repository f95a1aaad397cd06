#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

class WebBrowser;

// What a completed result page of the engine is. The engine answers many clients without scripts with a
// page that looks like an answer and is none, so a page with no results is not taken at its word.
enum class PageKind {
    Results,       // it lists results
    NoResults,     // it says the search found nothing
    Challenge,     // it asks to verify a person instead of answering
    EmptySkeleton, // it lists nothing and says nothing: the engine did not answer
};

// The one place that knows the engine's markup; everything here reads the browser's current document
// afresh and lets the BrowserError of a failed read through.

// Tells the kinds apart; a page with no document content at all (a failed load) is an empty skeleton.
PageKind classifyResultPage(const WebBrowser& browser);

// Where the range the result counter shows begins ("11-20 of 212,000 results" gives 11); none when the
// page has no counter or, as on the first page, the counter shows a total alone.
std::optional<int> counterRangeStart(const WebBrowser& browser);

// The addresses the result items lead to, click-tracking resolved, in the order listed: what tells one
// result page from another where no counter does.
QStringList resultAddresses(const WebBrowser& browser);

// Whether the page loaded for a pager address asking results from `firstAsked` on is the first page again:
// its counter shows a range starting elsewhere; or, where no range can be read from it, every result it
// lists is among firstPageAddresses (resultAddresses of the first page). A page that lists nothing is not, as
// classifyResultPage has its own word for it.
bool servesPageOneAgain(const WebBrowser& browser, int firstAsked, const QSet<QString>& firstPageAddresses);

} // namespace kestrova
