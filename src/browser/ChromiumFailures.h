#pragma once

#include "browser/WebBrowser.h"

#include <QString>

namespace kestrova {

// What one of Chromium's network error names (net::ERR_..., as Page.navigate and Network.loadingFailed
// give them) means as a failed load.
NavigateFailure::Kind ChromiumFailureKind(const QString& errorText);

} // namespace kestrova
