#pragma once

#include "search/RowText.h"

#include <QList>
#include <QString>

class QSaveFile;

namespace kestrova {

class ResultList;

// Writes rows of the result list to a file, one line each in the given layout, UTF-8. The file is written
// whole or not at all: the rows go to a temporary file beside it that takes its name only once every byte is
// on disk, so a failure (no permission, a full disk) leaves neither a half-written file nor the temporary one.
// Returns an empty text on success, else why it failed, in the system's words.
QString SaveRows(const QString& path, RowLayout layout, const ResultList& results, const QList<int>& rows);
// The same into a file the caller made and has not opened.
QString SaveRows(QSaveFile& file, RowLayout layout, const ResultList& results, const QList<int>& rows);

} // namespace kestrova
