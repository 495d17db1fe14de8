/*
 * Accepts WebSocket clients and logs what each one sends, while the test talks back through the
 * newest connection. Each accepted socket gets an entry in the peer list, and its signal handlers
 * write to that entry by index. Closes begun on this side are noted in a set, so that the
 * disconnect handler records only codes that came from the client.
 */
#include "fakewebsocketserver.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

namespace fakes {

FakeWebSocketServer::FakeWebSocketServer(QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("fake"), QWebSocketServer::NonSecureMode, this)) {
    connect(m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            // The handlers keep the index, not a reference, because a later append may move the
            // list's entries. Entries are not removed, so the index stays valid.
            const qsizetype index = m_peers.size();
            m_peers.append({socket, socket->origin(), socket->request(), {}, {}, std::nullopt, {}});
            connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString &text) {
                m_peers[index].texts.append(text);
                if (m_echo && m_peers[index].socket) m_peers[index].socket->sendTextMessage(text);
                Q_EMIT textReceived(text);
            });
            connect(socket, &QWebSocket::binaryMessageReceived, this,
                    [this, index](const QByteArray &data) { m_peers[index].binaries.append(data); });
            connect(socket, &QWebSocket::disconnected, this, [this, index] {
                Peer &peer = m_peers[index];
                // A close started by close() or drop(), or a stream that ended without a close
                // frame, leaves closeCode unset; peerClosed() is emitted either way.
                if (peer.socket && !m_closedHere.contains(index) &&
                    peer.socket->closeCode() != QWebSocketProtocol::CloseCodeAbnormalDisconnection) {
                    peer.closeCode = int(peer.socket->closeCode());
                    peer.closeReason = peer.socket->closeReason();
                }
                Q_EMIT peerClosed();
            });
            Q_EMIT peerConnected();
        }
    });
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeWebSocketServer::~FakeWebSocketServer() = default;

bool FakeWebSocketServer::isListening() const {
    return m_server->isListening();
}

QUrl FakeWebSocketServer::url(const QString &path) const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

QWebSocket *FakeWebSocketServer::latest() const {
    if (m_peers.isEmpty()) return nullptr;
    QWebSocket *socket = m_peers.last().socket;
    // Only the last entry is considered: once that one has closed, the result is null even if an
    // earlier connection is still open.
    return socket && socket->state() == QAbstractSocket::ConnectedState ? socket : nullptr;
}

bool FakeWebSocketServer::sendText(const QString &text) {
    QWebSocket *socket = latest();
    return socket && socket->sendTextMessage(text) > 0;
}

bool FakeWebSocketServer::sendBinary(const QByteArray &data) {
    QWebSocket *socket = latest();
    return socket && socket->sendBinaryMessage(data) > 0;
}

bool FakeWebSocketServer::close(int code, const QString &reason) {
    QWebSocket *socket = latest();
    if (!socket) return false;
    // Noted before the socket is closed, since the disconnect handler may run during that call and
    // must already find the index.
    m_closedHere.insert(m_peers.size() - 1);
    socket->close(QWebSocketProtocol::CloseCode(code), reason);
    return true;
}

bool FakeWebSocketServer::drop() {
    QWebSocket *socket = latest();
    if (!socket) return false;
    m_closedHere.insert(m_peers.size() - 1);
    socket->abort();
    return true;
}

} // namespace fakes
