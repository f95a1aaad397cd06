#include "browser/DevToolsPipe.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace kestrova {

#ifdef Q_OS_UNIX
namespace {

// A descriptor moved above the numbers the child's pipe takes, so that dup2 onto 3 and 4 in the child
// never overwrites one end with the other; close-on-exec in this process, so no other child inherits it.
int movedHigh(int fd)
{
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

bool makePipe(int& readEnd, int& writeEnd)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    readEnd = movedHigh(ends[0]);
    writeEnd = movedHigh(ends[1]);
    return readEnd >= 0 && writeEnd >= 0;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace
#endif

DevToolsPipe::DevToolsPipe(QObject* parent) : QObject(parent)
{
    // The browser's own chatter (it logs to stderr freely) is not the program's to show.
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_stopping)
            return;
        // What is still in the pipe came before the end.
        readAvailable();
        lose(status == QProcess::CrashExit ? u"the browser process crashed"_s
                                           : u"the browser process ended (exit code %1)"_s.arg(code));
    });
}

DevToolsPipe::~DevToolsPipe()
{
    stop(0);
}

bool DevToolsPipe::isRunning() const
{
    return m_process.state() != QProcess::NotRunning && !m_lost;
}

bool DevToolsPipe::start(const QString& program, const QStringList& arguments)
{
    stop(0);
    m_error.clear();
    m_lost = false;
    m_incoming.clear();
    m_outgoing.clear();
#ifdef Q_OS_UNIX
    if (!makePipe(m_childRead, m_writeFd) || !makePipe(m_readFd, m_childWrite)) {
        m_error = u"cannot make a pipe: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
        closeFds();
        return false;
    }
    ::fcntl(m_readFd, F_SETFL, ::fcntl(m_readFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_writeFd, F_SETFL, ::fcntl(m_writeFd, F_GETFL) | O_NONBLOCK);
    const int childRead = m_childRead;
    const int childWrite = m_childWrite;
    // Runs in the child between fork and exec: dup2 leaves the copies open across exec.
    m_process.setChildProcessModifier([childRead, childWrite] {
        ::dup2(childRead, 3);
        ::dup2(childWrite, 4);
    });
    m_process.start(program, arguments);
    // The child has its copies now (or never will).
    closeFd(m_childRead);
    closeFd(m_childWrite);
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        closeFds();
        return false;
    }
    m_readNotifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &DevToolsPipe::readAvailable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_writeFd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &DevToolsPipe::writePending);
    return true;
#else
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    // Chromium on Windows takes the pipe as inherited C runtime descriptors 3 and 4, which QProcess cannot
    // hand over yet; until that is built the light browser stands in there.
    m_error = u"the DevTools pipe is not built for this system"_s;
    return false;
#endif
}

void DevToolsPipe::send(const QByteArray& message)
{
    if (!isRunning())
        return;
    m_outgoing += message;
    m_outgoing += '\0';
    writePending();
}

void DevToolsPipe::writePending()
{
#ifdef Q_OS_UNIX
    while (!m_outgoing.isEmpty() && m_writeFd >= 0) {
        const ssize_t written = ::write(m_writeFd, m_outgoing.constData(), size_t(m_outgoing.size()));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            lose(u"the pipe to the browser broke"_s);
            return;
        }
        m_outgoing.remove(0, written);
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_outgoing.isEmpty());
#endif
}

void DevToolsPipe::readAvailable()
{
#ifdef Q_OS_UNIX
    char buffer[65536];
    while (m_readFd >= 0) {
        const ssize_t got = ::read(m_readFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0) {
            // The browser closed its end: it is going or gone.
            if (m_readNotifier)
                m_readNotifier->setEnabled(false);
            if (!m_stopping)
                lose(u"the browser closed the pipe"_s);
            break;
        }
        m_incoming.append(buffer, got);
        qsizetype end;
        while ((end = m_incoming.indexOf('\0')) >= 0) {
            const QByteArray message = m_incoming.left(end);
            m_incoming.remove(0, end + 1);
            emit messageReceived(message);
            if (m_readFd < 0)
                return; // a receiver stopped the pipe
        }
        if (m_incoming.size() > maximumMessageSize) {
            lose(u"the browser sent a message over %1 bytes"_s.arg(maximumMessageSize));
            break;
        }
    }
#endif
}

void DevToolsPipe::lose(const QString& reason)
{
    if (m_lost)
        return;
    m_lost = true;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    emit closed(reason);
}

void DevToolsPipe::stop(int graceMs)
{
    m_stopping = true;
    m_readNotifier.reset();
    m_writeNotifier.reset();
#ifdef Q_OS_UNIX
    // A browser whose pipe closes shuts down by itself.
    closeFd(m_writeFd);
#endif
    if (m_process.state() != QProcess::NotRunning) {
        if (graceMs <= 0 || !m_process.waitForFinished(graceMs)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    closeFds();
    m_stopping = false;
    m_lost = true;
}

void DevToolsPipe::closeFds()
{
#ifdef Q_OS_UNIX
    m_readNotifier.reset();
    m_writeNotifier.reset();
    closeFd(m_readFd);
    closeFd(m_writeFd);
    closeFd(m_childRead);
    closeFd(m_childWrite);
#endif
}

} // namespace kestrova
