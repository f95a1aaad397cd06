#include "ChildProcess.h"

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
    // A console the child shares (QProcess gives a child of a console-less process a hidden one of its own).
    if (!::GetConsoleWindow() && !::AttachConsole(ATTACH_PARENT_PROCESS) && !::AllocConsole())
        return false;
    child.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NEW_PROCESS_GROUP; });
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

#endif

} // namespace kestrova::test
