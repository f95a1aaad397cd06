/*
 * Picks the RowLine layout for the chosen row format; Urls leaves the switch and gets the address
 * layout, as would a value outside the enum.
 */
#include "cli/RowFormat.h"

#include "search/RowText.h"

namespace kestrova::cli {

QByteArray FormatRow(RowFormat format, const ResultRow& row)
{
    switch (format) {
    case RowFormat::Lines:
        return RowLine(RowLayout::Shown, row);
    case RowFormat::Tsv:
        return RowLine(RowLayout::Tsv, row);
    case RowFormat::Json:
        return RowLine(RowLayout::Json, row);
    case RowFormat::Urls:
        break;
    }
    return RowLine(RowLayout::Address, row);
}

} // namespace kestrova::cli
