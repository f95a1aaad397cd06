#pragma once

#include <QObject>

namespace kestrova::cli {

// Brings Ctrl+C into the event loop. On POSIX systems the SIGINT handler only writes a byte to a pipe,
// whose reading end the loop watches; on Windows the console control handler sets an event the loop
// watches (Ctrl+Break counts as Ctrl+C there). A second Ctrl+C, should the first one's ending hang, kills
// the process as usual. One at a time per process. Elsewhere Ctrl+C keeps its default effect.
class InterruptNotifier : public QObject
{
    Q_OBJECT
public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

    // Whether Ctrl+C is being caught.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void interrupted();

private:
    QObject* m_notifier = nullptr; // watches the pipe or the event
};

// A reader that goes away makes the next write fail with EPIPE instead of killing the process.
void IgnoreBrokenPipe();

} // namespace kestrova::cli
