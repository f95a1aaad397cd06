/*
 * Serves scripted HTTP answers on the loopback address, one request per connection. Each accepted
 * socket collects bytes until the blank line that ends the headers; the request is then recorded,
 * matched to a route and handed to respond. An answer with a gate, hold or delay is copied with
 * that field cleared, and respond runs again on the copy when the wait is over. Raw answers write
 * to the socket themselves, which is how streamed bodies and resets are made. Sockets and timers
 * work through signals, so an event loop has to run.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

#include <zlib.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#elif defined(Q_OS_WIN)
#include <winsock2.h>
#endif

namespace kestrova::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void ResponseGate::open()
{
    if (m_open)
        return;
    // Set before the signal, so a slot that asks isOpen already gets true.
    m_open = true;
    emit opened();
}

HttpResponse HttpResponse::html(QByteArray body, QByteArray contentType)
{
    HttpResponse response;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::redirect(const QByteArray& location, int status)
{
    HttpResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    return response;
}

HttpResponse HttpResponse::notFound()
{
    HttpResponse response = html("<!DOCTYPE html><title>404</title><a href=\"/home\">home</a>");
    response.status = 404;
    return response;
}

HttpResponse HttpResponse::stalled()
{
    HttpResponse response;
    response.stall = true;
    return response;
}

namespace {

// Leaves out the blank line that ends the headers, so callers can still add Content-Length or
// Connection and must then write it themselves.
QByteArray head(int status, const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    return text;
}

// A gzip stream of `start` followed by spaces, `size` bytes in all, made without holding them.
QByteArray gzipOf(const QByteArray& start, qint64 size)
{
    z_stream stream{};
    // 15 selects the largest window, and adding 16 makes zlib write a gzip header and trailer
    // instead of its own format.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    const QByteArray filler(1024 * 1024, ' ');
    QByteArray out;
    char buffer[64 * 1024];
    qint64 fed = 0;
    bool first = true;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        // With a start of 100 bytes and a size of 3,000,000, the pieces are 100, 1,048,576,
        // 1,048,576 and 902,748 bytes.
        QByteArray input = first ? start : filler.left(qsizetype(std::min<qint64>(filler.size(), size - fed)));
        first = false;
        fed += input.size();
        // The last piece must go in with Z_FINISH, which makes deflate write out what it still
        // holds and the trailer.
        flush = fed >= size ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(input.size());
        // A completely filled buffer means deflate may have more output waiting, so it is called
        // again until some room is left.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

HttpResponse HttpResponse::gzipped(QByteArray contentType, const QByteArray& start, qint64 size)
{
    // The body holds the compressed bytes, so the Content-Length that respond adds is the
    // compressed size, not the inflated one.
    HttpResponse response = html(gzipOf(start, size), std::move(contentType));
    response.addHeader("Content-Encoding", "gzip");
    return response;
}

HttpResponse HttpResponse::streamed(QList<std::pair<QByteArray, QByteArray>> headers, qint64 size, QByteArray start,
                                    QByteArray filler, bool contentLength)
{
    HttpResponse response;
    // Captures copies, because the function runs long after the arguments of this call are gone.
    response.raw = [headers, size, start, filler, contentLength](QTcpSocket& socket) {
        QByteArray text = head(200, headers);
        if (contentLength)
            text += "Content-Length: " + QByteArray::number(size) + "\r\n";
        socket.write(text + "Connection: close\r\n\r\n");
        // Keeps a few pieces in flight and makes the next ones as they go out.
        auto sent = std::make_shared<qint64>(0);
        // The connection below keeps its own copy of feed, so the count of bytes sent is shared
        // through a pointer; separate counts would send the start twice.
        auto feed = [&socket, sent, size, start, filler] {
            constexpr qint64 inFlight = 256 * 1024;
            while (*sent < size && socket.bytesToWrite() < inFlight) {
                QByteArray piece;
                // Once start is used up, filler is repeated whole up to about 64 KiB, so its
                // pattern runs on unbroken across pieces: 10 bytes give 6,553 repeats, or 65,530
                // bytes. Filler must not be empty when size goes beyond start.
                if (*sent < start.size())
                    piece = start.mid(*sent);
                else
                    piece = filler.repeated(std::max<qsizetype>(1, 64 * 1024 / filler.size()));
                // Cuts the last piece so that the total comes to exactly size.
                piece.truncate(qsizetype(std::min<qint64>(piece.size(), size - *sent)));
                *sent += piece.size();
                socket.write(piece);
            }
            if (*sent >= size && socket.bytesToWrite() == 0)
                socket.disconnectFromHost();
        };
        // The socket is also the context object, so the connection ends with it and the captured
        // reference does not outlive it.
        QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, feed);
        feed();
    };
    return response;
}

HttpResponse HttpResponse::resetMidBody(QList<std::pair<QByteArray, QByteArray>> headers, qint64 declared,
                                        QByteArray sent)
{
    HttpResponse response;
    response.raw = [headers, declared, sent](QTcpSocket& socket) {
        // declared has to be larger than sent; otherwise the client has its whole body before the
        // reset comes.
        socket.write(head(200, headers) + "Content-Length: " + QByteArray::number(declared) + "\r\n\r\n" + sent);
        // abort discards what is still in the write buffer, so the bytes get up to five seconds to
        // go out first.
        socket.waitForBytesWritten(5'000);
        // Closing with a zero linger time sends a reset instead of an orderly end.
        const linger reset{1, 0};
#ifdef Q_OS_UNIX
        ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
#elif defined(Q_OS_WIN)
        ::setsockopt(SOCKET(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                     sizeof reset);
#endif
        socket.abort();
    };
    return response;
}

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
}

LocalHttpServer::~LocalHttpServer()
{
    m_server.close();
}

bool LocalHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so port and url are only meaningful after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LocalHttpServer::route(const QByteArray& path, HttpResponse response)
{
    // Each request gets a copy of the response, but the copies share one gate, so opening it lets
    // all of them go. A later route for the same path replaces this one.
    m_routes.insert(path, [response = std::move(response)](const HttpRequest&) { return response; });
}

void LocalHttpServer::route(const QByteArray& path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

int LocalHttpServer::requestCount(const QByteArray& path) const
{
    if (path.isEmpty())
        return int(m_requests.size());
    return int(std::count_if(m_requests.begin(), m_requests.end(),
                             [&](const HttpRequest& request) { return request.path() == path; }));
}

void LocalHttpServer::releaseHeld()
{
    // The list is emptied first, so an answer held during the loop waits for the next release. The
    // pointer is null once a client has left and its socket was deleted.
    for (auto& [socket, response] : std::exchange(m_held, {}))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            respond(socket, response);
}

void LocalHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this); // a stalled connection stays open until the server goes
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The key is a bare pointer: a leftover entry could pass its bytes to a later socket
            // at the same address.
            m_pending.remove(socket);
            // Deferred, because this runs inside a signal of the socket itself.
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readRequest(QTcpSocket* socket)
{
    if (!m_pending.contains(socket) && socket->property("answered").toBool()) {
        socket->readAll(); // one request per connection; anything after it is ignored
        return;
    }
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // A request may arrive in several reads; until the blank line is there, the bytes stay in
    // m_pending for the next one. A request body is not parsed.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    HttpRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // value gives an empty array for a missing part, so a malformed request line leaves method or
    // target empty instead of reading out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // buffer refers to this entry and must not be used from here on.
    m_pending.remove(socket);
    socket->setProperty("answered", true);

    m_requests.append(request);
    // Emitted before the route is looked up, so a directly connected slot can still set the route
    // for this very request.
    emit requestReceived(request);
    const auto route = m_routes.constFind(request.path());
    respond(socket, route != m_routes.cend() ? (*route)(request) : HttpResponse::notFound());
}

void LocalHttpServer::respond(QTcpSocket* socket, const HttpResponse& response)
{
    if (response.stall)
        return;
    if (response.gate && !response.gate->isOpen()) {
        HttpResponse now = response;
        // Without its gate the copy passes this check on the second run and goes on to hold, raw
        // or delay.
        now.gate.reset();
        // With the socket as context, a client that leaves before the gate opens takes the waiting
        // answer with it.
        connect(
            response.gate.get(), &ResponseGate::opened, socket, [this, socket, now] { respond(socket, now); },
            Qt::SingleShotConnection);
        return;
    }
    if (response.hold) {
        HttpResponse later = response;
        later.hold = false;
        m_held.append({QPointer<QTcpSocket>(socket), std::move(later)});
        return;
    }
    // Comes after gate and hold but before delay, so a raw answer can be held back while its delay
    // and chunk fields have no effect.
    if (response.raw) {
        response.raw(*socket);
        return;
    }
    if (response.delay.count() > 0) {
        HttpResponse now = response;
        now.delay = {};
        QTimer::singleShot(response.delay, socket, [this, socket, now] { respond(socket, now); });
        return;
    }
    QByteArray text = head(response.status, response.headers);
    if (response.contentLength)
        text += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    socket->write(text);
    if (response.chunkSize > 0) {
        sendChunks(socket, response.body, response.chunkSize, response.chunkInterval);
        return;
    }
    socket->write(response.body);
    // Closes only after the queued bytes are written, so the body is not cut off.
    socket->disconnectFromHost();
}

void LocalHttpServer::sendChunks(QTcpSocket* socket, QByteArray rest, qsizetype size,
                                 std::chrono::milliseconds interval)
{
    // The first piece goes out at once: 10 bytes in pieces of 4 are sent as 4, 4 and 2 over two
    // intervals, and the connection closes right after the last.
    socket->write(rest.left(size));
    rest.remove(0, size);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(interval, socket,
                       [this, socket, rest, size, interval] { sendChunks(socket, rest, size, interval); });
}

} // namespace kestrova::test
