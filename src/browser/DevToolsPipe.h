#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace kestrova {

// A Chromium-family browser started with --remote-debugging-pipe, and the pipe itself: the child reads the
// protocol's messages on its fd 3 and writes them on its fd 4, each a JSON text ended by a NUL byte. No
// socket is opened, so no other local user can reach the browser. Unix only; elsewhere start() fails with
// its reason.
class DevToolsPipe : public QObject
{
    Q_OBJECT
public:
    // The largest message taken from the browser; a document is sent back in one, so this is above the
    // page size cap with room for its JSON escaping.
    static constexpr qsizetype maximumMessageSize = 64 * 1024 * 1024;

    explicit DevToolsPipe(QObject* parent = nullptr);
    ~DevToolsPipe() override;

    // Starts the program with the arguments; false (and errorText) when it cannot be started at all. A start
    // that fails later (the browser quits at once) is reported by closed().
    bool start(const QString& program, const QStringList& arguments);
    bool isRunning() const;
    // Queues one message; it goes out as soon as the pipe takes it.
    void send(const QByteArray& message);
    // Ends the browser: asks it to close by closing its input, then kills it if it lingers past `grace`.
    // Returns once the process is gone.
    void stop(int graceMs = 2000);
    QString errorText() const { return m_error; }
    qint64 processId() const { return m_process.processId(); }

signals:
    void messageReceived(const QByteArray& message);
    // The browser went away or the pipe broke; sent once per start, never from inside stop().
    void closed(const QString& reason);

private:
    void readAvailable();
    void writePending();
    void closeFds();
    void lose(const QString& reason);

    QProcess m_process;
    int m_readFd = -1;  // our end of the child's fd 4
    int m_writeFd = -1; // our end of the child's fd 3
    int m_childRead = -1;
    int m_childWrite = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QByteArray m_incoming;
    QByteArray m_outgoing;
    QString m_error;
    bool m_lost = false;
    bool m_stopping = false;
};

} // namespace kestrova
