#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace kestrova {

class DevToolsPipe;

// The DevTools protocol over a pipe: commands numbered and answered, events handed on. Sessions are flat
// (one pipe, the session id in each message), so a page's commands and the browser's share the one stream.
class DevToolsSession : public QObject
{
    Q_OBJECT
public:
    // The command's result, or its error's message (then the result is empty).
    using Reply = std::function<void(const QJsonObject& result, const QString& error)>;

    explicit DevToolsSession(DevToolsPipe& pipe, QObject* parent = nullptr);

    // Sends a command to the browser (no session id) or to an attached target's session.
    void command(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
                 Reply reply = {});
    // Every command still waiting is answered with this error, and forgotten: the pipe is gone.
    void abandonAll(const QString& reason);

signals:
    void event(const QString& method, const QJsonObject& params, const QString& sessionId);

private:
    void receive(const QByteArray& message);

    DevToolsPipe& m_pipe;
    qint64 m_lastId = 0;
    QHash<qint64, Reply> m_waiting;
};

} // namespace kestrova
