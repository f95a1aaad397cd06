#pragma once

#include "cli/FindCommandLine.h"
#include "search/ResultList.h"

#include <QByteArray>

namespace kestrova::cli {

// One printed line for a result row, UTF-8, with its line break: the whole line goes out in one write.
QByteArray FormatRow(RowFormat format, const ResultRow& row);

} // namespace kestrova::cli
