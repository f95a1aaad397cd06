#pragma once

#include <QString>

#include <optional>

namespace kestrova {

class WebBrowser;

// Bing's result counter, a primitive a definition names ("bingResultCounter"): where the range the counter
// shows begins ("11-20 of 212,000 results" gives 11); none when the page has no match of `selector` or, as
// on the first page, the counter shows a total alone. Lets the browser's BrowserError through.
std::optional<int> counterRangeStart(const WebBrowser& browser, const QString& selector);

} // namespace kestrova
