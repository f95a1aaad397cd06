#include "cli/LineWriter.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kestrova::cli {

#ifdef Q_OS_WIN

LineWriter::LineWriter(int fd) : m_fd(fd)
{
    // Bytes as written: no "\r\n" for '\n' in pipes and files, as a script on any platform expects.
    ::_setmode(m_fd, _O_BINARY);
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    m_console = handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
    // The progress line is written over with a carriage return and "erase to the end of the line", which a
    // console of Windows 10 and later reads only when asked to; an older one shows the sequence as it is.
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
    if (m_console)
        ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool LineWriter::writeConsole(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    const auto* rest = reinterpret_cast<const wchar_t*>(text.utf16());
    // Counts UTF-16 units, not bytes: "条" is three bytes in the line but one unit here.
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        // Success with nothing written is treated as a failure too, or the loop would not end.
        if (!::WriteConsoleW(handle, rest, static_cast<DWORD>(left), &written, nullptr) || written == 0) {
            m_error = EIO;
            return false;
        }
        rest += written;
        left -= written;
    }
    return true;
}

#else

LineWriter::LineWriter(int fd) : m_fd(fd) {}

bool LineWriter::writeConsole(const QByteArray&)
{
    return false; // never called: a terminal takes the bytes as they are
}

#endif

bool LineWriter::write(const QByteArray& line)
{
    if (failed())
        return false;
    if (m_console)
        return writeConsole(line);
    const char* rest = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
#ifdef Q_OS_WIN
        const auto written = ::_write(m_fd, rest, static_cast<unsigned>(left));
#else
        const auto written = ::write(m_fd, rest, static_cast<size_t>(left));
#endif
        if (written < 0) {
            // The signal came before any byte was taken, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        // After a short write of 10 bytes out of 30, the next call starts at byte 10 with 20 left.
        rest += written;
        left -= written;
    }
    return true;
}

bool LineWriter::isTerminal() const
{
#ifdef Q_OS_WIN
    return ::_isatty(m_fd) != 0;
#else
    return ::isatty(m_fd) != 0;
#endif
}

int LineWriter::columns() const
{
    if (!isTerminal())
        return 0;
#ifdef Q_OS_WIN
    CONSOLE_SCREEN_BUFFER_INFO info;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    if (!::GetConsoleScreenBufferInfo(handle, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size = {};
    return ::ioctl(m_fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
#endif
}

} // namespace kestrova::cli
