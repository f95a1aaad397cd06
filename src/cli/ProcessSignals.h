#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestrova::cli {

// Brings Ctrl+C (SIGINT) into the event loop: the handler only writes a byte to a pipe, whose reading end
// the loop watches. A second Ctrl+C, should the first one's ending hang, kills the process as usual.
// One at a time per process. Where there are no POSIX signals, Ctrl+C keeps its default effect.
class InterruptNotifier : public QObject
{
    Q_OBJECT
public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

    // Whether SIGINT is being caught.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void interrupted();

private:
    QSocketNotifier* m_notifier = nullptr;
};

// A reader that goes away makes the next write fail with EPIPE instead of killing the process.
void IgnoreBrokenPipe();

} // namespace kestrova::cli
