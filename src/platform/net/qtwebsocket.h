#pragma once

#include "platform/net/websocket.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <coroutine>

class QWebSocket;
class QTimer;

namespace net {

class QtWebSocket : public QObject, public WebSocket {
    Q_OBJECT
public:
    // Starts the opening handshake; it fails with TimedOut after handshakeTimeoutSeconds
    // (the request's own time-out wins when it sets one).
    explicit QtWebSocket(const Request &request, double handshakeTimeoutSeconds = 60.0,
                         QObject *parent = nullptr);
    ~QtWebSocket() override;

    QCoro::Task<std::optional<TransportError>> sendText(QString text) override;
    QCoro::Task<WebSocketReceive> receive() override;
    void close(int code, const QString &reason) override;
    std::optional<int> peerCloseCode() const override { return m_peerCloseCode; }

private:
    enum class State { Connecting, Open, Ended };

    // Suspends the calling coroutine until the state changes or a message arrives.
    struct Wait {
        QtWebSocket *socket;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { socket->m_waiters.append(handle); }
        void await_resume() const noexcept {}
    };

    void end(TransportError error);
    void wakeAll();

    QWebSocket *m_socket;
    QTimer *m_handshakeTimer;
    State m_state = State::Connecting;
    QList<WebSocketMessage> m_inbox;
    std::optional<TransportError> m_error;
    std::optional<TransportError> m_socketError;
    std::optional<int> m_peerCloseCode;
    QList<std::coroutine_handle<>> m_waiters;
    QList<std::coroutine_handle<>> m_waking;
};

} // namespace net
