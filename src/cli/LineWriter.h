#pragma once

#include <QByteArray>

namespace kestrova::cli {

// Writes whole lines straight to a file descriptor, unbuffered, so a pipe sees each line as soon as it is
// written and a line is never left half-written by an interruption: one write() a line, repeated only
// for what a short write left over.
class LineWriter
{
public:
    explicit LineWriter(int fd) : m_fd(fd) {}

    // False once a write failed; nothing more is written after that. `error` is errno of the failure.
    bool write(const QByteArray& line);
    bool failed() const { return m_error != 0; }
    int error() const { return m_error; }
    // Whether the descriptor is a terminal.
    bool isTerminal() const;

private:
    int m_fd;
    int m_error = 0;
};

} // namespace kestrova::cli
