/*
 * Wraps a callback-driven QWebSocket in coroutines. Socket signals change the state or fill the
 * inbox and then wake the suspended callers, which check the state again and either return or wait
 * once more. The state moves from Connecting to Open to Ended, or straight to Ended, and does not
 * go back. Once it is Ended, m_error holds the reason that callers receive.
 */
#include "platform/net/qtwebsocket.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cmath>

namespace net {

namespace {
TransportError error(TransportError::Kind kind, const char *description) {
    return {kind, QString::fromLatin1(description)};
}

TransportError socketError(QAbstractSocket::SocketError code) {
    using Kind = TransportError::Kind;
    switch (code) {
    case QAbstractSocket::ConnectionRefusedError:
        return error(Kind::NoConnection, "connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return error(Kind::NoConnection, "connection lost");
    case QAbstractSocket::HostNotFoundError:
        return error(Kind::NoConnection, "host not found");
    case QAbstractSocket::NetworkError:
        return error(Kind::NoConnection, "network unavailable");
    case QAbstractSocket::SocketTimeoutError:
        return error(Kind::TimedOut, "timed out");
    case QAbstractSocket::SslHandshakeFailedError:
        return error(Kind::Other, "secure connection failed");
    default:
        return error(Kind::Other, "connection failed");
    }
}
} // namespace

QtWebSocket::QtWebSocket(const Request &request, double handshakeTimeoutSeconds, QObject *parent)
    : QObject(parent) {
    QString origin;
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers) {
        // The handshake writes its own Origin line; a second one would be a protocol error.
        if (QByteArrayView(name).compare("origin", Qt::CaseInsensitive) == 0)
            origin = QString::fromUtf8(value);
        else
            networkRequest.setRawHeader(name, value);
    }
    m_socket = new QWebSocket(origin, QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(maxWebSocketMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(maxWebSocketMessageBytes);

    m_handshakeTimer = new QTimer(this);
    m_handshakeTimer->setSingleShot(true);
    const double seconds = request.timeoutSeconds.value_or(handshakeTimeoutSeconds);
    // Rounded up to whole milliseconds and kept within int: 2.5 seconds gives 2500, 0.0004 gives
    // 1. Zero, negative or non-finite values leave the interval at 0, and the timer is then not
    // started.
    if (std::isfinite(seconds) && seconds > 0)
        m_handshakeTimer->setInterval(int(std::clamp(std::ceil(seconds * 1000.0), 1.0, 2147483647.0)));

    connect(m_socket, &QWebSocket::connected, this, [this] {
        if (m_state != State::Connecting) return;
        m_handshakeTimer->stop();
        m_state = State::Open;
        wakeAll();
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
        if (m_state == State::Open) {
            m_inbox.append(message);
            wakeAll();
        }
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &message) {
        if (m_state == State::Open) {
            m_inbox.append(message);
            wakeAll();
        }
    });
    // Reached from both the error and the disconnected signal; the first check makes the second
    // arrival harmless.
    const auto ended = [this] {
        if (m_state == State::Ended) return;
        if (m_state == State::Connecting) {
            end(m_socketError.value_or(error(TransportError::Kind::NoConnection, "connection failed")));
            return;
        }
        // 1005 and 1006 stand for "no code" and "no close frame"; neither is sent by a peer.
        const int code = int(m_socket->closeCode());
        // Close code 4000 without a socket error is kept as the peer's code and ends as "closed by
        // the server". With 1006, or after a socket error, no code is kept and the error says how
        // the connection was lost.
        if (code != QWebSocketProtocol::CloseCodeMissingStatusCode &&
            code != QWebSocketProtocol::CloseCodeAbnormalDisconnection && !m_socketError) {
            // Stored before end(), because a caller woken there may ask for peerCloseCode() at
            // once.
            m_peerCloseCode = code;
            end(error(TransportError::Kind::Other, "closed by the server"));
            return;
        }
        end(m_socketError.value_or(error(TransportError::Kind::NoConnection, "connection lost")));
    };
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, ended](QAbstractSocket::SocketError code) {
                // The first error is kept, since later ones tend to be its consequences.
                if (!m_socketError) m_socketError = socketError(code);
                // A connection that did not open may fail without a disconnected signal, so an
                // unconnected socket is treated as ended here.
                if (m_socket->state() == QAbstractSocket::UnconnectedState) ended();
            });
    connect(m_socket, &QWebSocket::disconnected, this, ended);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::Connecting) return;
        // Set before abort(), so that if the abort makes the socket report its end, the handlers
        // already find the time-out as the cause.
        m_socketError = error(TransportError::Kind::TimedOut, "timed out");
        m_socket->abort();
        end(*m_socketError);
    });

    if (m_handshakeTimer->interval() > 0) m_handshakeTimer->start();
    m_socket->open(networkRequest);
}

QtWebSocket::~QtWebSocket() {
    // The socket may be the sender of the signal whose handler destroys this object.
    m_socket->disconnect(this);
    // As a child the socket would be deleted together with this object, possibly in the middle of
    // its own signal. Without a parent it lasts until deleteLater() takes effect.
    m_socket->setParent(nullptr);
    m_socket->abort();
    m_socket->deleteLater();
    // Runs while the members still exist: the waiting callers resume here, see the Ended state and
    // return its error.
    end(error(TransportError::Kind::Cancelled, "cancelled"));
}

QCoro::Task<std::optional<TransportError>> QtWebSocket::sendText(QString text) {
    const QPointer<QtWebSocket> self(this);
    // Texts sent during the handshake wait here and are resumed in the order in which they began
    // to wait.
    while (m_state == State::Connecting) {
        co_await Wait{this};
        // The object may have been destroyed during the wait, so this check comes before any
        // member is touched.
        if (!self) co_return error(TransportError::Kind::Cancelled, "cancelled");
    }
    if (m_state == State::Ended) co_return m_error;
    // The socket counts UTF-8 bytes, not QString units: "é" is one unit but two bytes.
    const qint64 expected = text.toUtf8().size();
    if (m_socket->sendTextMessage(text) < expected)
        co_return error(TransportError::Kind::Other, "send failed");
    co_return std::nullopt;
}

QCoro::Task<WebSocketReceive> QtWebSocket::receive() {
    const QPointer<QtWebSocket> self(this);
    for (;;) {
        // Looked at before the state, so messages that arrived before the connection ended are
        // still delivered. With two receivers and one message, the second finds the inbox empty
        // and waits again.
        if (!m_inbox.isEmpty()) co_return m_inbox.takeFirst();
        if (m_state == State::Ended) co_return *m_error;
        co_await Wait{this};
        if (!self) co_return error(TransportError::Kind::Cancelled, "cancelled");
    }
}

// Drops unread messages, so pending and later receive() calls yield Cancelled at once. Waking
// comes last because a resumed caller may destroy this object.
void QtWebSocket::close(int code, const QString &reason) {
    if (m_state == State::Ended) return;
    m_inbox.clear();
    // Ended before the socket closes: its own disconnect must not read as the peer's doing.
    m_state = State::Ended;
    m_error = error(TransportError::Kind::Cancelled, "cancelled");
    m_handshakeTimer->stop();
    m_socket->close(QWebSocketProtocol::CloseCode(code), reason);
    wakeAll();
}

// The first reason stays: ending an already ended socket leaves m_error alone and just wakes
// whoever still waits.
void QtWebSocket::end(TransportError error) {
    if (m_state != State::Ended) {
        m_state = State::Ended;
        m_error = std::move(error);
        m_handshakeTimer->stop();
    }
    wakeAll();
}

void QtWebSocket::wakeAll() {
    // A woken coroutine that waits again goes back to m_waiters and is not resumed twice in
    // one round. One that destroys this object stops the round; the destructor wakes the rest.
    m_waking += std::exchange(m_waiters, {});
    const QPointer<QtWebSocket> self(this);
    // The list is a member, so a resumed caller that calls close() has the nested round finish the
    // rest, and this loop then finds it empty. Each handle leaves the list before it is resumed.
    while (self && !m_waking.isEmpty())
        m_waking.takeFirst().resume();
}

} // namespace net
