#pragma once

#include <QByteArray>

namespace kestrova::cli {

// Writes whole lines straight to a file descriptor, unbuffered, so a pipe sees each line as soon as it is
// written and a line is never left half-written by an interruption: one write() a line, repeated only
// for what a short write left over. Lines are UTF-8 and end in '\n' on every platform; a Windows console,
// whose code page may be anything, is given the same text as UTF-16.
class LineWriter
{
public:
    explicit LineWriter(int fd);

    // False once a write failed; nothing more is written after that. `error` is errno of the failure.
    bool write(const QByteArray& line);
    bool failed() const { return m_error != 0; }
    int error() const { return m_error; }
    // Whether the descriptor is a terminal.
    bool isTerminal() const;
    // How many columns the terminal has; 0 when it is none or does not say.
    int columns() const;

private:
    bool writeConsole(const QByteArray& line);

    int m_fd;
    int m_error = 0;
    bool m_console = false;
};

} // namespace kestrova::cli
