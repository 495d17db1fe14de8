#pragma once

// A small HTTP/1.1 server: persistent connections, any number of clients at once, bodies
// either held whole or produced piece by piece while the socket drains, so a long audio
// file never sits in memory. Text bodies go out gzip-compressed to clients that accept it.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <functional>

class QTcpServer;

using HttpHeader = QPair<QByteArray, QByteArray>;

struct HttpRequest {
    QByteArray method;
    QByteArray path;  // percent-encoded, as sent
    QByteArray query; // the raw text after "?", empty when none
    QList<HttpHeader> headers;

    // Case-insensitive; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

struct HttpResponse {
    int status = 200;
    QList<HttpHeader> headers;
    QByteArray body;
    // When set, the body is streamSize bytes that stream(offset, length) produces on demand.
    qint64 streamSize = -1;
    std::function<QByteArray(qint64 offset, qint64 length)> stream;
    // Held back this long before it goes out, as a far-away server's answer would be.
    int delayMs = 0;

    HttpResponse &header(const QByteArray &name, const QByteArray &value) {
        headers.append({name, value});
        return *this;
    }
    static HttpResponse json(int status, const QByteArray &body);
    // {"code":…,"message":…,"details":null,"hint":null}, the shape the REST gateway uses.
    static HttpResponse error(int status, const QByteArray &code, const QString &message);
    static HttpResponse plain(int status, const QByteArray &text);
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

private:
    void acceptPending();

    Handler m_handler;
    QTcpServer *m_server = nullptr;
    int m_connections = 0; // accepted so far; each answer names its connection's number
};
