#include "search/FileFailureText.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace kestrova {

namespace {

struct KnownReason
{
    int code; // errno, or the Windows error code on Windows
    const char16_t* text;
};

// Qt words a file's failure as the system does (qt_error_string of the code), so the code is told by its
// words, whatever the language of the system's messages.
constexpr KnownReason knownReasons[] = {
#ifdef Q_OS_WIN
    {ERROR_DISK_FULL, u"磁盘已满"},
    {ERROR_HANDLE_DISK_FULL, u"磁盘已满"},
    {ERROR_ACCESS_DENIED, u"没有写入权限"},
    {ERROR_WRITE_PROTECT, u"磁盘有写保护"},
    {ERROR_PATH_NOT_FOUND, u"文件夹不存在"},
    {ERROR_FILE_NOT_FOUND, u"文件夹不存在"},
    {ERROR_FILENAME_EXCED_RANGE, u"文件名太长"},
    {ERROR_INVALID_NAME, u"文件名无效"},
    {ERROR_SHARING_VIOLATION, u"文件正被其他程序使用"},
#else
    {ENOSPC, u"磁盘已满"},       {EDQUOT, u"超出磁盘配额"},
    {EFBIG, u"文件过大"},        {EACCES, u"没有写入权限"},
    {EPERM, u"没有写入权限"},    {EROFS, u"文件系统是只读的"},
    {ENOENT, u"文件夹不存在"},   {ENOTDIR, u"路径中有一段不是文件夹"},
    {EISDIR, u"这是一个文件夹"}, {ENAMETOOLONG, u"文件名太长"},
    {EIO, u"读写磁盘出错"},
#endif
};

} // namespace

QString FileFailureReason(const QFileDevice& file)
{
    const QString words = file.errorString();
    // QSaveFile's own refusal, before any system call.
    if (words == QCoreApplication::translate("QSaveFile", "Filename refers to a directory"))
        return u"这是一个文件夹"_s;
    for (const KnownReason& known : knownReasons)
        if (words == qt_error_string(known.code))
            return QString::fromUtf16(known.text);
    return words;
}

QString FileFailureReason(int systemError)
{
    for (const KnownReason& known : knownReasons)
        if (known.code == systemError)
            return QString::fromUtf16(known.text);
    return qt_error_string(systemError);
}

} // namespace kestrova
