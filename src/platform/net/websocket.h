#pragma once

// A WebSocket connection as its callers see it: open from a request, send text, take
// messages one at a time, close with a code, and after a failure learn the peer's code.

#include "platform/net/http.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>

namespace net {

// A text message is a QString, a binary one a QByteArray.
using WebSocketMessage = std::variant<QString, QByteArray>;
using WebSocketReceive = std::variant<WebSocketMessage, TransportError>;

// The largest incoming message a connection accepts, in bytes.
inline constexpr qint64 maxWebSocketMessageBytes = 67108864;

class WebSocket {
public:
    virtual ~WebSocket() = default;

    // Both wait for the opening handshake first. A send completes once the message is
    // handed to the connection; nothing means it was.
    virtual QCoro::Task<std::optional<TransportError>> sendText(QString text) = 0;
    // The oldest message not yet taken, waiting for one if needed. Once the connection has
    // failed or closed, every call yields the error.
    virtual QCoro::Task<WebSocketReceive> receive() = 0;
    // Closes with this code and reason; waiting receives end with a Cancelled error.
    virtual void close(int code, const QString &reason) = 0;
    // The close code the peer sent, once the connection has ended; nothing when it sent none.
    virtual std::optional<int> peerCloseCode() const = 0;
};

class WebSocketConnector {
public:
    virtual ~WebSocketConnector() = default;
    // Starts the opening handshake right away; the request's header fields (an "Origin",
    // for one) go with it.
    virtual std::unique_ptr<WebSocket> openWebSocket(const Request &request) = 0;
};

} // namespace net
