#pragma once

#include "search/ResultList.h"

#include <QByteArray>

namespace kestrova {

// How a result row is written out, one line each. kestrova-find prints its rows this way and the window
// saves its lists this way, so a saved list and a terminal's output read alike.
enum class RowLayout {
    Shown,   // the line as the list shows it: text, "<|>", address, white space runs as one blank
    Tsv,     // text, a tab, address; tabs and line breaks inside a field become blanks
    Json,    // a JSON object: text, address, page, engine (the first to list it) and engines (all that did)
    Address, // the address alone
};

// The row's line in UTF-8, with its line break.
QByteArray RowLine(RowLayout layout, const ResultRow& row);

} // namespace kestrova
