#include "cli/LineWriter.h"

#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kestrova::cli {

bool LineWriter::write(const QByteArray& line)
{
    if (failed())
        return false;
    const char* rest = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
#ifdef Q_OS_WIN
        const auto written = ::_write(m_fd, rest, static_cast<unsigned>(left));
#else
        const auto written = ::write(m_fd, rest, static_cast<size_t>(left));
#endif
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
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

} // namespace kestrova::cli
