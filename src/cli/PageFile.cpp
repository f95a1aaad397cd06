#include "cli/PageFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrova::cli {

namespace {

PageFile readOpen(QFile& file, qint64 cap)
{
    PageFile page;
    // One byte past the cap tells a page at the cap from one over it, and no more is ever held.
    page.bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError) {
        page.bytes.clear();
        page.error = file.errorString();
        return page;
    }
    if (page.bytes.size() > cap) {
        page.bytes.clear();
        page.status = PageFile::Status::TooLarge;
        return page;
    }
    page.status = PageFile::Status::Read;
    return page;
}

} // namespace

PageFile ReadPageFile(const QString& path, qint64 cap)
{
    PageFile page;
    QFile file;
#ifdef Q_OS_WIN
    // Windows has no FIFOs in its file system; its devices (NUL, CON, ...) and folders are not files.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        page.status = PageFile::Status::NotRegular;
        return page;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        page.error = file.errorString();
        return page;
    }
#else
    // Opened without waiting, then looked at: a FIFO with no writer would block in open() itself, and a file
    // checked before it is opened could be swapped for one meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        page.error = QString::fromLocal8Bit(std::strerror(errno));
        return page;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        page.status = PageFile::Status::NotRegular;
        return page;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        page.error = file.errorString();
        return page;
    }
#endif
    return readOpen(file, cap);
}

} // namespace kestrova::cli
