#include "cli/ProcessSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QWinEventNotifier>

#include <atomic>
#include <windows.h>
#endif

namespace kestrova::cli {

#ifdef Q_OS_UNIX

namespace {

int interruptPipe[2] = {-1, -1};

extern "C" void onInterrupt(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(interruptPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent) : QObject(parent)
{
    if (interruptPipe[0] >= 0 || ::pipe(interruptPipe) != 0)
        return;
    for (const int fd : interruptPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted writes resume, so a row is never cut; the second Ctrl+C finds the default action back.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    if (::sigaction(SIGINT, &action, nullptr) != 0) {
        for (int& fd : interruptPipe) {
            ::close(fd);
            fd = -1;
        }
        return;
    }
    auto* notifier = new QSocketNotifier(interruptPipe[0], QSocketNotifier::Read, this);
    m_notifier = notifier;
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(interruptPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit interrupted();
    });
}

InterruptNotifier::~InterruptNotifier()
{
    if (!m_notifier)
        return;
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : interruptPipe) {
        ::close(fd);
        fd = -1;
    }
}

void IgnoreBrokenPipe()
{
    ::signal(SIGPIPE, SIG_IGN);
}

#elif defined(Q_OS_WIN)

namespace {

HANDLE interruptEvent = nullptr;
std::atomic<bool> interruptSeen = false;

// Windows calls this on a thread of its own when Ctrl+C or Ctrl+Break reaches the console. The first one
// is handed to the event loop; a second one finds the default handler, which ends the process.
BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    if (interruptSeen.exchange(true))
        return FALSE;
    ::SetEvent(interruptEvent);
    return TRUE;
}

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent) : QObject(parent)
{
    if (interruptEvent)
        return;
    interruptEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!interruptEvent)
        return;
    interruptSeen = false;
    if (!::SetConsoleCtrlHandler(onConsoleControl, TRUE)) {
        ::CloseHandle(interruptEvent);
        interruptEvent = nullptr;
        return;
    }
    auto* notifier = new QWinEventNotifier(interruptEvent, this);
    connect(notifier, &QWinEventNotifier::activated, this, &InterruptNotifier::interrupted);
    m_notifier = notifier;
}

InterruptNotifier::~InterruptNotifier()
{
    if (!m_notifier)
        return;
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    delete m_notifier;
    m_notifier = nullptr;
    ::CloseHandle(interruptEvent);
    interruptEvent = nullptr;
}

// A write to a pipe whose reader has gone fails with EPIPE/EINVAL on Windows; there is no signal to ignore.
void IgnoreBrokenPipe() {}

#else

InterruptNotifier::InterruptNotifier(QObject* parent) : QObject(parent) {}

InterruptNotifier::~InterruptNotifier() = default;

void IgnoreBrokenPipe() {}

#endif

} // namespace kestrova::cli
