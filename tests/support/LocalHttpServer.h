#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;

namespace kestrova::test {

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent: path and query
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray path() const { return target.contains('?') ? target.left(target.indexOf('?')) : target; }
    // The first header of that name (letter case ignored); empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// Holds the answers that name it until the test opens it: the test decides when a page arrives, so nothing
// depends on how fast the machine is compared with a delay. Open stays open.
class ResponseGate : public QObject
{
    Q_OBJECT
public:
    void open();
    bool isOpen() const { return m_open; }

signals:
    void opened();

private:
    bool m_open = false;
};

// What the server does with one request. The plain fields describe an ordinary answer; raw takes the
// socket over entirely, for faults no field describes.
struct HttpResponse
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool contentLength = true;                  // else the body ends when the connection closes
    std::chrono::milliseconds delay{0};         // before the status line is sent
    qsizetype chunkSize = 0;                    // > 0: the body goes out in pieces of this size...
    std::chrono::milliseconds chunkInterval{0}; // ...one piece per interval
    bool stall = false;                         // read the request, then never answer
    std::shared_ptr<ResponseGate> gate;         // read the request, answer once the gate is open
    bool hold = false;                          // answer only when the test releases it (releaseHeld)
    std::function<void(QTcpSocket&)> raw;       // does everything itself, once the request is read

    HttpResponse& addHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append(std::make_pair(name, value));
        return *this;
    }

    static HttpResponse html(QByteArray body, QByteArray contentType = "text/html; charset=utf-8");
    static HttpResponse redirect(const QByteArray& location, int status = 302);
    static HttpResponse notFound();
    static HttpResponse stalled();
    // Sends status and headers and `size` bytes of body: `start`, then `filler` over and over. The body is
    // made as the connection drains, so the server never holds it whole; with no Content-Length it ends
    // when the server closes the connection.
    static HttpResponse streamed(QList<std::pair<QByteArray, QByteArray>> headers, qint64 size, QByteArray start,
                                 QByteArray filler, bool contentLength = false);
    // A body of `size` bytes (`start`, then spaces) sent gzip-compressed: a small answer that inflates big.
    static HttpResponse gzipped(QByteArray contentType, const QByteArray& start, qint64 size);
    // Declares a body of `declared` bytes, sends `sent` of it, then resets the connection.
    static HttpResponse resetMidBody(QList<std::pair<QByteArray, QByteArray>> headers, qint64 declared,
                                     QByteArray sent);
};

// A scripted HTTP/1.1 server on 127.0.0.1 for tests: each route answers with a fixed response or a
// handler's; unknown paths get 404. Every connection is closed after its answer.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on an ephemeral port of 127.0.0.1; false when that fails.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path = QStringLiteral("/")) const;

    // path is matched against the request's path without its query.
    void route(const QByteArray& path, HttpResponse response);
    void route(const QByteArray& path, Handler handler);

    const QList<HttpRequest>& requests() const { return m_requests; }
    // Requests received for a path (without query), or for all paths when path is empty.
    int requestCount(const QByteArray& path = {}) const;
    // Answers held back (HttpResponse::hold) and not yet released.
    int heldCount() const { return int(m_held.size()); }
    // Sends every held answer, in the order the requests came, to the connections still open.
    void releaseHeld();

signals:
    void requestReceived(const kestrova::test::HttpRequest& request);

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpResponse& response);
    void sendChunks(QTcpSocket* socket, QByteArray rest, qsizetype size, std::chrono::milliseconds interval);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_routes;
    QList<HttpRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<std::pair<QPointer<QTcpSocket>, HttpResponse>> m_held;
};

} // namespace kestrova::test
