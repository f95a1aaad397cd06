#pragma once

#include <QByteArray>
#include <QString>

namespace kestrova::cli {

// A saved page read from a file for the replay, bounded as a served page is: only a regular file is read
// (a FIFO, a device or a folder could make it wait or read without end), and no more than `cap` bytes.
struct PageFile
{
    enum class Status {
        Read,
        NotRegular, // a FIFO, a device, a folder...: nothing was read
        TooLarge,   // more than the cap: what was read is dropped
        Unreadable, // missing, no permission, a failed read: error says why
    };
    Status status = Status::Unreadable;
    QByteArray bytes;
    QString error;
};

PageFile ReadPageFile(const QString& path, qint64 cap);

} // namespace kestrova::cli
