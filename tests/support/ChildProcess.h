#pragma once

class QProcess;

namespace kestrova::test {

// Ctrl+C for a child process, as a terminal sends it: SIGINT on POSIX systems. On Windows the child is
// started in a process group of its own on this process's console and gets Ctrl+Break, the one console
// event that can be sent to a single group (kestrova-find takes it as Ctrl+C).
// Call PrepareInterrupt before starting the child; false when Ctrl+C cannot be sent here.
bool PrepareInterrupt(QProcess& child);
bool SendInterrupt(QProcess& child);

// Why a test that runs a child through a POSIX shell cannot run here, or nullptr when it can.
const char* NoPosixShell();
// Why Ctrl+C cannot be sent to a child here, or nullptr when it can.
const char* NoConsoleInterrupt();

} // namespace kestrova::test
