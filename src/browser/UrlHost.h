#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// The URL standard's host parser for a special scheme, as Chromium runs it: percent-decoded, to ASCII
// (UTS #46 on a name that holds anything beyond ASCII), then an IPv4 address when it ends in a number, or
// an IPv6 address in brackets. Returns the host serialized, or nullopt on failure.
std::optional<QString> parseHost(QStringView input);

} // namespace kestrova
