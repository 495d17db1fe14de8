/*
 * Serves scripted HTTP answers over real TCP sockets, driven by the event loop. The server wraps
 * each accepted socket in a Connection, which buffers input, parses one request at a time, records
 * it, asks answer() for a response and writes that out through sendPiece(). A connection is busy
 * from the start of an answer to its last byte, so requests sent ahead wait in the buffer and are
 * answered in order. Connections delete themselves on disconnect, and the server holds them
 * through QPointers that then turn null.
 */
#include "fakehttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace fakes {

namespace {
// A status without an entry still gets a complete status line: 418 goes out as "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

// When a name occurs more than once, the first value received wins.
QByteArray RecordedRequest::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

FakeResponse FakeResponse::ok(QByteArray body, QByteArray contentType) {
    FakeResponse response;
    response.body = std::move(body);
    response.header("Content-Type", contentType);
    return response;
}

FakeResponse FakeResponse::withStatus(int status, QByteArray body) {
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

FakeResponse FakeResponse::redirect(const QByteArray &location, int status) {
    FakeResponse response;
    response.status = status;
    response.header("Location", location);
    return response;
}

FakeResponse FakeResponse::never() {
    FakeResponse response;
    response.silent = true;
    return response;
}

// One accepted connection: reads requests one after another and writes each answer,
// piece by piece when asked to.
class FakeHttpServer::Connection : public QObject {
public:
    Connection(FakeHttpServer *server, QTcpSocket *socket)
        : QObject(server), m_server(server), m_socket(socket) {
        // The connection owns its socket and the server owns the connection, so deleting either
        // takes everything below it along.
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { sendPiece(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            m_buffer += m_socket->readAll();
            next();
        });
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void next() {
        while (!m_busy && !m_closing) {
            auto request = parse();
            if (!request) return;
            m_server->m_requests.append(*request);
            // A listener may call closeConnections() from this signal, which deletes this object;
            // nothing of it may be touched afterwards.
            const QPointer<Connection> self(this);
            Q_EMIT m_server->requestReceived();
            if (!self) return;
            // A missing Connection header compares unequal to "close", which gives the HTTP/1.1
            // default of staying open.
            m_keepAlive = request->header("Connection").compare("close", Qt::CaseInsensitive) != 0;
            respond(m_server->answer(*request), request->method == "HEAD");
        }
    }

    // Takes one whole request off the front of m_buffer. While the head or body is incomplete it
    // returns nothing and leaves the buffer alone, so parsing starts over on the next read.
    std::optional<RecordedRequest> parse() {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) return std::nullopt;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        length = request.header("Content-Length").toLongLong();
        // With the blank line's break at offset 40 and a Content-Length of 5, 40 + 4 + 5 = 49
        // bytes must be there. Without that header the length is 0 and the request ends with its
        // head.
        if (m_buffer.size() < end + 4 + length) return std::nullopt;
        request.body = m_buffer.mid(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        return request;
    }

    void respond(const FakeResponse &response, bool head) {
        m_busy = true;
        m_response = response;
        if (response.silent) return; // stays busy: nothing more is read or written on this connection
        // Only the stored copy loses its body: Content-Length below still uses the size in
        // response, as a HEAD answer should announce what GET would send.
        if (head) m_response.body.clear();
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        switch (response.framing) {
        case FakeResponse::Framing::ContentLength:
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            break;
        case FakeResponse::Framing::CloseDelimited:
            out += "Connection: close\r\n";
            break;
        case FakeResponse::Framing::Chunked:
            out += "Transfer-Encoding: chunked\r\n";
            break;
        }
        out += "\r\n";
        m_socket->write(out);
        m_sent = 0;
        sendPiece();
    }

    // Sends the next piece, then drops, waits for the timer or finishes. With a 10-byte body,
    // pieceSize 4 and dropAfter 6, it writes 4 bytes, then min(4, 6 - 4) = 2, and drops at 6
    // though Content-Length said 10.
    void sendPiece() {
        const FakeResponse &r = m_response;
        qsizetype size = r.pieceSize > 0 ? r.pieceSize : r.body.size();
        if (r.dropAfter >= 0) size = std::min(size, r.dropAfter - m_sent);
        size = std::min(size, r.body.size() - m_sent);
        // An empty piece must not be written as a chunk, since a chunk of size 0 ends a chunked
        // body.
        if (size > 0) {
            const QByteArray piece = r.body.mid(m_sent, size);
            if (r.framing == FakeResponse::Framing::Chunked)
                m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            else
                m_socket->write(piece);
            m_sent += size;
        }
        // Tested ahead of the normal ending, so a cut chunked body never gets its final chunk. A
        // dropAfter of 0 drops right after the headers; one beyond the body's size is never
        // reached.
        if (r.dropAfter >= 0 && m_sent >= r.dropAfter) {
            drop();
            return;
        }
        if (m_sent < r.body.size()) {
            m_timer.start(r.pieceDelayMs);
            return;
        }
        if (r.framing == FakeResponse::Framing::Chunked) m_socket->write("0\r\n\r\n");
        // Has to be cleared before next(), which does nothing while the connection is busy.
        m_busy = false;
        if (r.framing == FakeResponse::Framing::CloseDelimited || !m_keepAlive) {
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        next();
    }

    void drop() {
        m_closing = true;
        if (m_response.framing == FakeResponse::Framing::CloseDelimited) {
            // An orderly close would look like the end of the body; a reset does not.
            m_socket->flush();
            // Lingering for zero seconds makes closing the socket send a reset instead of the
            // orderly end of stream.
            const linger reset{1, 0};
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            m_socket->abort();
            return;
        }
        // An orderly close is enough here: the client can tell the body is short by the announced
        // length or the missing last chunk.
        m_socket->disconnectFromHost();
    }

    FakeHttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_timer;
    QByteArray m_buffer;
    FakeResponse m_response;
    // Counts body bytes alone, without headers or chunk framing.
    qsizetype m_sent = 0;
    bool m_busy = false;
    bool m_closing = false;
    bool m_keepAlive = true;
};

FakeHttpServer::FakeHttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_handler(std::move(handler)) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            m_connections.append(new Connection(this, socket));
    });
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::isListening() const {
    return m_server->isListening();
}

quint16 FakeHttpServer::port() const {
    return m_server->serverPort();
}

QUrl FakeHttpServer::url(const QString &pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void FakeHttpServer::closeConnections() {
    // The list is emptied before anything is deleted. Connections that have already gone are null
    // here, and deleting null does nothing.
    for (const QPointer<Connection> &connection : std::exchange(m_connections, {}))
        delete connection.data();
}

FakeResponse FakeHttpServer::answer(const RecordedRequest &request) {
    return m_handler ? m_handler(request) : FakeResponse();
}

} // namespace fakes
