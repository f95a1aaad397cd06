#pragma once

#include <QString>
#include <QStringList>

namespace kestrova {

// Cuts text at every delimiter. After each cut only the delimiter's first character is removed, so every
// piece after the first starts with the rest of the delimiter ("abc<|>def" gives "abc" and "|>def").
// Empty text gives an empty list; an empty delimiter is never found.
QStringList SplitByDelimiter(const QString& text, const QString& delimiter);

// The address of a result entry ("link text<|>address"), taken from its last piece so that a link text
// holding "<|>" cannot choose it; only that piece's leading "|>" is stripped. Empty when the entry holds
// no delimiter.
QString ResultEntryAddress(const QString& entry);

} // namespace kestrova
