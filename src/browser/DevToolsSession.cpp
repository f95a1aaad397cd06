/*
 * Matches DevTools answers to the commands that asked for them over one pipe. Each command gets a
 * number under which its callback waits; receive takes the callback out by that number, or emits
 * event for a message without one. abandonAll fails whatever is still waiting.
 */
#include "browser/DevToolsSession.h"

#include "browser/DevToolsPipe.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace kestrova {

DevToolsSession::DevToolsSession(DevToolsPipe& pipe, QObject* parent) : QObject(parent), m_pipe(pipe)
{
    connect(&m_pipe, &DevToolsPipe::messageReceived, this, &DevToolsSession::receive);
}

void DevToolsSession::command(const QString& method, const QJsonObject& params, const QString& sessionId, Reply reply)
{
    const qint64 id = ++m_lastId;
    QJsonObject message{{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
    if (!sessionId.isEmpty())
        message.insert(u"sessionId"_s, sessionId);
    // Stored before sending, because a failed write can emit closed from inside send, and an
    // abandonAll called there must find this reply.
    if (reply)
        m_waiting.insert(id, std::move(reply));
    m_pipe.send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void DevToolsSession::abandonAll(const QString& reason)
{
    // Emptied first, so a reply that issues a new command adds to the fresh map, not the one being
    // walked.
    const QHash<qint64, Reply> waiting = std::exchange(m_waiting, {});
    for (const Reply& reply : waiting)
        reply({}, reason);
}

void DevToolsSession::receive(const QByteArray& message)
{
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(message, &error).object();
    if (error.error != QJsonParseError::NoError)
        return; // nothing the browser says is a reason to stop reading
    const QString sessionId = object.value(u"sessionId"_s).toString();
    if (object.contains(u"id"_s)) {
        // Taking the entry out means a reply runs at most once; a command sent without a callback
        // ends here quietly.
        const Reply reply = m_waiting.take(object.value(u"id"_s).toInteger());
        if (!reply)
            return;
        const QJsonObject failure = object.value(u"error"_s).toObject();
        if (!failure.isEmpty())
            reply({}, failure.value(u"message"_s).toString(u"the browser refused the command"_s));
        else
            reply(object.value(u"result"_s).toObject(), {});
        return;
    }
    emit event(object.value(u"method"_s).toString(), object.value(u"params"_s).toObject(), sessionId);
}

} // namespace kestrova
