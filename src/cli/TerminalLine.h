#pragma once

#include <QString>

namespace kestrova::cli {

// How many columns a text takes on a terminal: two for each wide East Asian character, one for the rest.
int TerminalWidth(const QString& text);

// The text cut to fit in `columns` columns, "…" at the cut; the text as it is when it fits or when columns
// is 0 (not known). A line that wraps could not be written over in place.
QString FitToColumns(const QString& text, int columns);

} // namespace kestrova::cli
