#pragma once

// An HTTP/1.1 server inside the test process, on 127.0.0.1 and a port the system picks.
// It records every request and answers each from a handler; an answer can be slow, cut
// off, unframed or missing altogether, to drive the client's failure paths.

#include "platform/net/http.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QTcpServer;

namespace fakes {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;          // path and query, as sent
    QList<net::Header> headers; // in the order received
    QByteArray body;

    QByteArray header(QByteArrayView name) const; // case-insensitive; empty when absent
};

struct FakeResponse {
    enum class Framing {
        ContentLength,  // announces the size, keeps the connection
        CloseDelimited, // no size: the end of the body is the end of the connection
        Chunked,        // no size: chunked transfer coding, one chunk per piece
    };

    int status = 200;
    QList<net::Header> headers;
    QByteArray body;
    Framing framing = Framing::ContentLength;
    // The body goes out in pieces of this size, one every pieceDelayMs; 0 sends it at once.
    qsizetype pieceSize = 0;
    int pieceDelayMs = 0;
    // Ends the connection after this many body bytes. The announced size (if any) stays
    // that of the whole body, so the client sees the cut; a close-delimited body is reset.
    qsizetype dropAfter = -1;
    // Reads the request and never answers.
    bool silent = false;

    static FakeResponse ok(QByteArray body, QByteArray contentType = QByteArrayLiteral("text/plain"));
    static FakeResponse withStatus(int status, QByteArray body = {});
    static FakeResponse redirect(const QByteArray &location, int status = 302);
    static FakeResponse never();

    FakeResponse &header(const QByteArray &name, const QByteArray &value) {
        headers.append({name, value});
        return *this;
    }
    FakeResponse &inPieces(qsizetype size, int delayMs) {
        pieceSize = size;
        pieceDelayMs = delayMs;
        return *this;
    }
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    // Without a handler every request gets 200 with an empty body.
    explicit FakeHttpServer(Handler handler = {}, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // http://127.0.0.1:<port> followed by pathAndQuery.
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<RecordedRequest> &requests() const { return m_requests; }
    // Drops every open connection, answered or not.
    void closeConnections();

Q_SIGNALS:
    void requestReceived();

private:
    class Connection;
    FakeResponse answer(const RecordedRequest &request);

    QTcpServer *m_server;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QList<QPointer<Connection>> m_connections;
};

} // namespace fakes
