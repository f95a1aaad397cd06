#include "search/ResultSaving.h"

#include "search/ResultList.h"

#include <QSaveFile>

namespace kestrova {

namespace {

// Lines are gathered into blocks of about this size before each write.
constexpr qsizetype blockSize = 256 * 1024;

bool writeAll(QSaveFile& file, const QByteArray& bytes)
{
    return bytes.isEmpty() || file.write(bytes) == bytes.size();
}

} // namespace

QString SaveRows(const QString& path, RowLayout layout, const ResultList& results, const QList<int>& rows)
{
    QSaveFile file(path);
    return SaveRows(file, layout, results, rows);
}

QString SaveRows(QSaveFile& file, RowLayout layout, const ResultList& results, const QList<int>& rows)
{
    // Never fall back to writing the file in place: that is exactly what could leave half a list behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray block;
    block.reserve(blockSize + 4096);
    for (int row : rows) {
        if (row < 0 || row >= results.count())
            continue;
        block += RowLine(layout, results.at(row));
        if (block.size() >= blockSize) {
            if (!writeAll(file, block)) {
                const QString why = file.errorString();
                file.cancelWriting();
                file.commit();
                return why;
            }
            block.clear();
        }
    }
    if (!writeAll(file, block)) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace kestrova
