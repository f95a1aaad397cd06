#include "ChildProcess.h"

#include "UnderWine.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

namespace kestrova::test {

#ifdef Q_OS_WIN

bool PrepareInterrupt(QProcess& child)
{
    // A console the child shares: this process's own, or a new one (AllocConsole refuses when it has one).
    if (!::AllocConsole() && ::GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    child.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        // QProcess gives a child of a process without a console window a hidden console of its own.
        arguments->flags = (arguments->flags & ~DWORD(CREATE_NO_WINDOW)) | CREATE_NEW_PROCESS_GROUP;
    });
    return true;
}

bool SendInterrupt(QProcess& child)
{
    return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(child.processId())) != 0;
}

const char* NoPosixShell()
{
    return "Windows has no POSIX shell to pipe into head, and no SIGPIPE";
}

const char* NoConsoleInterrupt()
{
    if (UnderWine())
        return "Wine fails GenerateConsoleCtrlEvent for processes whose standard streams are pipes";
    return nullptr;
}

#else

bool PrepareInterrupt(QProcess&)
{
    return true;
}

bool SendInterrupt(QProcess& child)
{
    return ::kill(static_cast<pid_t>(child.processId()), SIGINT) == 0;
}

const char* NoPosixShell()
{
    return nullptr;
}

const char* NoConsoleInterrupt()
{
    return nullptr;
}

#endif

} // namespace kestrova::test
