#pragma once

#include "cli/FindCommandLine.h"

#include <QByteArray>
#include <QString>

namespace kestrova::cli {

// A result entry ("link text<|>address") cut at its last delimiter, as the window reads an entry's address,
// so a link text holding "<|>" cannot choose it. An entry without one is all text.
struct ResultRow
{
    QString text;
    QString address;
};
ResultRow SplitResultEntry(const QString& entry);

// One printed line for a result entry found on result page `page` (1 for the first), UTF-8, with its
// line break: the whole line goes out in one write.
QByteArray FormatRow(RowFormat format, const QString& entry, int page);

} // namespace kestrova::cli
