#pragma once

#include <QString>
#include <QTemporaryDir>

#include <QtGlobal>

namespace kestrova::test {

// A real file system that fills up: a tmpfs of `bytes` mounted on a temporary folder. Linux only, and only
// where the test may mount (root, with a mount namespace of its own: the mount is never seen outside this
// process and goes with it even if the test dies). Elsewhere mounted() is false and why() says why.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }
    // Takes the room that is left with one file, until a write finds the disk full.
    bool fill();

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
};

// Where no file system can be mounted: the system's write() fails with ENOSPC for every file inside
// `folder` once `room` more bytes have gone there, as a full disk fails it. What QFileDevice::flush() hands
// to the system then fails just as on a full disk. Linux only; available() tells.
class FailingWrites
{
public:
    FailingWrites(const QString& folder, qint64 room);
    ~FailingWrites();
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    static bool available();
};

} // namespace kestrova::test
