/*
 * Gives tests a disk that runs out of space in two ways: a small tmpfs mounted over a temporary
 * folder, or a replacement write() that counts bytes and reports ENOSPC. FailingWrites only sets
 * file-wide state, which write() at the end consults on each call. That state exists once, so one
 * FailingWrites at a time can be in force. Outside Linux both classes are stubs.
 */
#include "FullDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#endif

namespace kestrova::test {

#ifdef Q_OS_LINUX

namespace {

// This thread's own mount namespace, its mounts private, made once: what it mounts stays out of sight of
// the rest of the machine and goes when the process ends.
bool ownMountNamespace(QString& why)
{
    static const int failure = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return errno;
        // A new namespace inherits the propagation of the old one; where that is shared, mounts
        // would still spread back until the whole tree is made private.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return errno;
        return 0;
    }();
    if (failure != 0)
        why = QStringLiteral("no mount namespace of the test's own: %1")
                  .arg(QString::fromLocal8Bit(std::strerror(failure)));
    return failure == 0;
}

std::atomic<bool> writesArmed{false};
std::atomic<qint64> writeRoom{0};
char failingFolder[PATH_MAX + 1];

bool insideFailingFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(link, target, PATH_MAX);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const size_t folderLength = std::strlen(failingFolder);
    // The slash test keeps siblings out: with /tmp/a as the folder, /tmp/a/x matches and /tmp/ab
    // does not.
    return std::strncmp(target, failingFolder, folderLength) == 0 && target[folderLength] == '/';
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_folder.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a file system needs root");
        return;
    }
    if (!ownMountNamespace(m_why))
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("kestrova-test", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_why = QStringLiteral("tmpfs not mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH lets the unmount succeed while files are still open. It has to come before
    // m_folder removes the directory, which happens after this body.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

// Call it only when mounted() is true; otherwise the filler grows on the file system that holds
// the temporary folder.
bool SmallDisk::fill()
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    // Whatever part of a block still fits.
    while (filler.write(block.left(1)) == 1) {
    }
    return true;
}

FailingWrites::FailingWrites(const QString& folder, qint64 room)
{
    // The links in /proc/self/fd show resolved paths, so symbolic links in the folder are resolved
    // before the comparison.
    const QByteArray canonical = QFile::encodeName(QDir(folder).canonicalPath());
    std::snprintf(failingFolder, sizeof failingFolder, "%s", canonical.constData());
    writeRoom = room;
    // Armed last, so that a write() on another thread that sees the flag also sees the folder and
    // the room.
    writesArmed = true;
}

FailingWrites::~FailingWrites()
{
    writesArmed = false;
}

bool FailingWrites::available()
{
    return true;
}

#else

SmallDisk::SmallDisk(qint64) : m_why(QStringLiteral("mounting a small file system is done on Linux only")) {}
SmallDisk::~SmallDisk() = default;
bool SmallDisk::fill()
{
    return false;
}
FailingWrites::FailingWrites(const QString&, qint64) {}
FailingWrites::~FailingWrites() = default;
bool FailingWrites::available()
{
    return false;
}

#endif

} // namespace kestrova::test

#ifdef Q_OS_LINUX
// Stands in for the C library's write() in a test that links this file: passes every write through, but
// those that FailingWrites makes fail. Qt's file devices write through it.
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    // RTLD_NEXT skips this definition and finds the C library's; calling write() by name here
    // would recurse.
    static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    using namespace kestrova::test;
    if (writesArmed.load() && size > 0 && insideFailingFolder(fd)) {
        const qint64 room = writeRoom.load();
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        // With room for 100, a write of 150 passes on 100 bytes and returns that short count; the
        // next one finds no room and fails.
        const size_t taken = std::min<size_t>(size, static_cast<size_t>(room));
        const ssize_t written = real(fd, data, taken);
        if (written > 0)
            writeRoom -= written;
        return written;
    }
    return real(fd, data, size);
}
#endif
