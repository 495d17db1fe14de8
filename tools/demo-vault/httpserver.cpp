/*
 * Accepts TCP connections and answers the GET and HEAD requests on each in the order they arrive.
 * Bytes gather in a buffer until a whole request is there; the handler then makes a response,
 * which may be compressed and delayed before it is written. A streamed body is pulled from its
 * generator as the socket drains. The flags for streaming, holding and closing stop the next
 * buffered request from starting too early, and the end of each answer either closes the
 * connection or queues another look at the buffer.
 */
#include "httpserver.h"

#include "value.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include <zlib.h>

namespace {

constexpr qsizetype maxHeadBytes = 64 * 1024;
constexpr qint64 chunkBytes = 64 * 1024;
// Refill the socket when less than this is queued: keeps memory flat and the pipe full.
constexpr qint64 lowWater = 128 * 1024;
// Smaller bodies are not worth compressing.
constexpr qsizetype compressFrom = 1024;

// Whether an Accept-Encoding value takes gzip: named (or "*") without a zero weight.
bool acceptsGzip(const QByteArray &header) {
    for (const QByteArray &item : header.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.value(0).trimmed().toLower();
        if (coding != "gzip" && coding != "*") continue;
        bool refused = false;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            // "gzip;q=0.5" is accepted and "gzip;q=0" refused. Text that is no number converts to
            // 0 and so refuses too.
            if (parameter.startsWith("q=")) refused = parameter.mid(2).toDouble() <= 0;
        }
        if (!refused) return true;
    }
    return false;
}

// The fastest level: the demo vault runs on the same machine as its client, and a real
// archive's front end is not slowed by compressing either.
std::optional<QByteArray> gzip(const QByteArray &body) {
    z_stream stream{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
    // wrapper.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room to
    // reach the end of the stream; any other result counts as failure.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    out.truncate(written);
    return out;
}

bool compressible(const HttpResponse &response) {
    // The first Content-Type decides by its prefix, so a charset suffix does no harm. Without that
    // header the body goes out as it is.
    for (const auto &[name, value] : response.headers)
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            return value.startsWith("application/json") || value.startsWith("text/");
    return false;
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Status";
    }
}

// One client connection. Requests on it are answered one after the other.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, const HttpServer::Handler &handler, int serial, QObject *parent)
        : QObject(parent), m_socket(socket), m_handler(handler), m_serial(QByteArray::number(serial)) {
        // The socket now belongs to this object and is deleted with it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadable);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::pump);
        // Deletion is deferred because the socket is still emitting this signal and is itself a
        // child of this object.
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { m_socket->abort(); });
    }

private:
    void onReadable() {
        // Bytes are taken in even while an answer is under way; processNext then returns at once
        // and finish calls it again later.
        m_in.append(m_socket->readAll());
        processNext();
    }

    void processNext() {
        while (!m_streaming && !m_closing && !m_holding) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                // Counts only while no blank line has been found. fail clears m_keepAlive, so
                // finish closes the connection.
                if (m_in.size() > maxHeadBytes) fail(431, "request head too large");
                return;
            }
            HttpRequest request;
            bool keepAlive = true;
            qint64 bodyLength = 0;
            if (!parseHead(m_in.left(end), request, keepAlive, bodyLength)) {
                fail(400, "malformed request");
                return;
            }
            // Nothing has been removed from the buffer yet, so the next arrival simply parses the
            // head again. A head of 200 bytes with a body of 50 needs 254 bytes, the blank line's
            // four included.
            if (m_in.size() < end + 4 + bodyLength)
                return; // a request body is not complete yet; it is read and ignored
            m_in.remove(0, end + 4 + bodyLength);
            m_keepAlive = keepAlive;
            respond(request);
        }
    }

    static bool parseHead(const QByteArray &head, HttpRequest &request, bool &keepAlive, qint64 &bodyLength) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        // Exactly three parts are required; a doubled space yields an empty fourth one and is
        // refused.
        if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) return false;
        request.method = start[0];
        const QByteArray &target = start[1];
        const qsizetype mark = target.indexOf('?');
        request.path = mark < 0 ? target : target.left(mark);
        request.query = mark < 0 ? QByteArray() : target.mid(mark + 1);
        if (!request.path.startsWith('/')) return false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const QByteArray connection = request.header("connection").toLower();
        // HTTP/1.1 stays open unless told to close; other 1.x versions close unless asked to stay
        // open.
        keepAlive =
            start[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
        // Only Content-Length is understood as the end of a body. With any transfer coding the
        // start of the next request could not be found.
        if (request.hasHeader("transfer-encoding")) return false;
        if (request.hasHeader("content-length")) {
            bool ok = false;
            bodyLength = request.header("content-length").toLongLong(&ok);
            if (!ok || bodyLength < 0 || bodyLength > 1024 * 1024) return false;
        }
        return true;
    }

    // Always closes afterwards: once a head cannot be read, there is no telling where the next
    // request begins.
    void fail(int status, const char *message) {
        m_keepAlive = false;
        send(HttpResponse::error(status, QByteArray::number(status), QString::fromLatin1(message)), false);
    }

    void respond(const HttpRequest &request) {
        HttpResponse response;
        // The handler therefore only ever sees GET and HEAD.
        if (request.method != "GET" && request.method != "HEAD")
            response = HttpResponse::error(405, "405", QStringLiteral("only GET and HEAD are served"));
        else
            response = m_handler(request);
        if (response.stream == nullptr && response.body.size() >= compressFrom && compressible(response)) {
            // Set even when this client gets the plain form, since a cache must know that the
            // answer depends on the request header.
            response.header("Vary", "Accept-Encoding");
            if (acceptsGzip(request.header("accept-encoding")))
                if (auto packed = gzip(response.body)) {
                    response.body = std::move(*packed);
                    response.header("Content-Encoding", "gzip");
                }
        }
        // HEAD takes the same path as GET, compression included, so its Content-Length is the one
        // GET would report.
        const bool headOnly = request.method == "HEAD";
        if (response.delayMs <= 0) {
            send(response, headOnly);
            return;
        }
        // Later requests on this connection wait behind this answer, as on the wire.
        m_holding = true;
        // The response is captured by value because the local one is gone when the timer fires.
        // With this as context, the call is dropped if the connection is deleted first.
        QTimer::singleShot(response.delayMs, this, [this, response, headOnly] {
            m_holding = false;
            send(response, headOnly);
        });
    }

    void send(const HttpResponse &response, bool headOnly) {
        // Streaming needs both a size and a generator; otherwise the held body is sent.
        const bool streamed = response.streamSize >= 0 && response.stream;
        const qint64 length = streamed ? response.streamSize : response.body.size();
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        // Which of the server's connections carried the answer: lets a client's reuse of one
        // connection be checked from outside.
        head += "X-Demo-Connection: " + m_serial + "\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (!headOnly) {
            if (streamed) {
                m_stream = response.stream;
                m_offset = 0;
                m_end = length;
                // Must be set before pump, which does nothing without it.
                m_streaming = true;
                pump();
                return;
            }
            m_socket->write(response.body);
        }
        finish();
    }

    // Runs once from send and again whenever the socket has written something, which also happens
    // for answers that are not streamed. A piece is added only below lowWater, so less than 192
    // KiB is queued at a time.
    void pump() {
        if (!m_streaming) return;
        while (m_offset < m_end && m_socket->bytesToWrite() < lowWater) {
            // The last piece is shorter: 150000 bytes go out as 65536, 65536 and 18928.
            const qint64 n = qMin(chunkBytes, m_end - m_offset);
            QByteArray piece = m_stream(m_offset, n);
            if (piece.size() != n) { // a generator fault: the promised length can no longer be kept
                m_socket->abort();
                return;
            }
            m_socket->write(piece);
            m_offset += n;
        }
        // An empty stream skips the loop and finishes here on the first call.
        if (m_offset >= m_end) {
            m_streaming = false;
            // Releases whatever the generator captured.
            m_stream = nullptr;
            finish();
        }
    }

    void finish() {
        if (!m_keepAlive) {
            // disconnectFromHost still sends what is queued, so the object lives on for a while;
            // this flag keeps further buffered requests unanswered meanwhile.
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        // Later requests may already be buffered; answer them after this call returns.
        QMetaObject::invokeMethod(this, &Connection::processNext, Qt::QueuedConnection);
    }

    QTcpSocket *m_socket;
    const HttpServer::Handler &m_handler;
    const QByteArray m_serial;
    QByteArray m_in;
    bool m_keepAlive = true;
    bool m_closing = false;
    bool m_streaming = false;
    bool m_holding = false; // an answer waits out its delay
    std::function<QByteArray(qint64, qint64)> m_stream;
    qint64 m_offset = 0;
    qint64 m_end = 0;
};

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const {
    // The first match wins; repeated headers are not joined. An empty value looks the same as an
    // absent header here, which is why hasHeader exists.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView name) const {
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

HttpResponse HttpResponse::json(int status, const QByteArray &body) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "application/json; charset=utf-8");
    return r;
}

HttpResponse HttpResponse::error(int status, const QByteArray &code, const QString &message) {
    const Value body(Value::Object{{QStringLiteral("code"), Value(QString::fromLatin1(code))},
                                   {QStringLiteral("details"), Value()},
                                   {QStringLiteral("hint"), Value()},
                                   {QStringLiteral("message"), Value(message)}});
    return json(status, body.toJson());
}

HttpResponse HttpResponse::plain(int status, const QByteArray &text) {
    HttpResponse r;
    r.status = status;
    r.body = text;
    r.header("Content-Type", "text/plain; charset=utf-8");
    return r;
}

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port, QString *error) {
    if (m_server->listen(address, port)) return true;
    // The error text is written only on failure, and the caller may pass null.
    if (error) *error = m_server->errorString().toLower();
    return false;
}

quint16 HttpServer::port() const {
    return m_server->serverPort();
}

void HttpServer::acceptPending() {
    // One signal may stand for several waiting clients, so the queue is emptied. Each Connection
    // is a child of the server and deletes itself on disconnect; serials start at 1.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new Connection(socket, m_handler, ++m_connections, this);
}
