#pragma once

#include <QString>

namespace kestrova {

// How a result entry is shown on one line of a list: every run of white space (line breaks included) as one
// blank. The entry itself, what is copied and what is opened stay as the link gave them.
QString DisplayLine(const QString& entry);

} // namespace kestrova
