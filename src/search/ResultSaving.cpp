#include "search/ResultSaving.h"

#include "search/FileFailureText.h"
#include "search/ResultList.h"

#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kestrova {

namespace {

// Lines are gathered into blocks of about this size before each write.
constexpr qsizetype blockSize = 256 * 1024;

bool writeAll(QSaveFile& file, const QByteArray& bytes)
{
    // A write the disk takes only part of says nothing of why; the rest, tried again, fails with the reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Drops the temporary file, so the old file, if any, stays as it was; gives back the reason.
QString abandon(QSaveFile& file, const QString& why)
{
    file.cancelWriting();
    file.commit();
    return why;
}

QString abandon(QSaveFile& file)
{
    return abandon(file, FileFailureReason(file));
}

// Every byte handed over and on the disk; else why not. Qt 6.4's commit() flushes what is still buffered
// itself but ignores a failure of that flush, and then renames the short file over the old one: so nothing
// may be left for it to flush.
QString flushAll(QSaveFile& file)
{
    if (!file.flush())
        return FileFailureReason(file);
#ifdef Q_OS_UNIX
    // Some file systems (NFS, a full thin volume) say no only when the data goes to the disk.
    if (file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return FileFailureReason(errno);
#endif
    return {};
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
        return FileFailureReason(file);
    QByteArray block;
    block.reserve(blockSize + 4096);
    for (int row : rows) {
        if (row < 0 || row >= results.count())
            continue;
        block += RowLine(layout, results.at(row));
        if (block.size() >= blockSize) {
            if (!writeAll(file, block))
                return abandon(file);
            block.clear();
        }
    }
    if (!writeAll(file, block))
        return abandon(file);
    if (const QString why = flushAll(file); !why.isEmpty())
        return abandon(file, why);
    if (!file.commit())
        return FileFailureReason(file);
    return {};
}

} // namespace kestrova
