#pragma once

#include "browser/WebBrowser.h"

#include <QString>

namespace kestrova {

// Why a page did not load, in the few plain words the status bar has room for ("连接超时").
QString FailureReason(const NavigateFailure& failure);

// The whole story for a tooltip: the address, then the reason and the network layer's own words.
QString FailureDetail(const QString& address, const NavigateFailure& failure);

} // namespace kestrova
