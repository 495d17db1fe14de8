/*
 * Plays the app's side of a length-prefixed packet protocol over a local socket. Each accepted
 * connection becomes a Peer in m_peers; its incoming bytes go to onReadable(), which cuts out
 * whole packets, records them and hands them to handle() for a reply. Peers are addressed by index
 * and stay in the list after they end, so a test can still read what they sent. sendPacket(),
 * sendRaw() and drop() act on the newest connection still open.
 */
#include "fakes/fakediscordapp.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

namespace fakes {

namespace {

// Puts an 8-byte header before the payload: op, then payload size, both little-endian. Op 1 with
// "{}" gives 01 00 00 00 02 00 00 00 and the two payload bytes.
QByteArray packetOf(quint32 op, const QByteArray &payload) {
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(op, bytes.data());
    qToLittleEndian<quint32>(quint32(payload.size()), bytes.data() + 4);
    return bytes + payload;
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QJsonObject FakeDiscordApp::Packet::json() const {
    return QJsonDocument::fromJson(payload).object();
}

// No value means no handshake packet came; one whose payload is not a JSON object yields an empty
// object instead.
std::optional<QJsonObject> FakeDiscordApp::Peer::handshake() const {
    for (const Packet &packet : packets)
        if (packet.op == 0) return packet.json();
    return std::nullopt;
}

QList<QJsonObject> FakeDiscordApp::Peer::commands() const {
    QList<QJsonObject> found;
    for (const Packet &packet : packets)
        if (packet.op == 1) found.append(packet.json());
    return found;
}

QList<QByteArray> FakeDiscordApp::Peer::pongs() const {
    QList<QByteArray> found;
    for (const Packet &packet : packets)
        if (packet.op == 4) found.append(packet.payload);
    return found;
}

FakeDiscordApp::FakeDiscordApp(QObject *parent) : QObject(parent), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &FakeDiscordApp::onConnection);
}

FakeDiscordApp::~FakeDiscordApp() {
    // Ends the connections while m_peers still exists, since the socket handlers write to it.
    quit();
}

bool FakeDiscordApp::listen(const QString &path) {
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void FakeDiscordApp::quit() {
    m_server->close();
    for (Peer &peer : m_peers) {
        peer.ended = true;
        if (peer.socket) {
            // Cut the signals first, so that abort() does not call back into this object while the
            // list is being walked.
            peer.socket->disconnect(this);
            peer.socket->abort();
            peer.socket->deleteLater();
        }
    }
}

bool FakeDiscordApp::isListening() const {
    return m_server->isListening();
}

qsizetype FakeDiscordApp::connectedPeers() const {
    qsizetype open = 0;
    for (const Peer &peer : m_peers)
        if (!peer.ended) ++open;
    return open;
}

void FakeDiscordApp::onConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The handlers capture the index rather than a reference, because a later append can move
        // the peers in memory. Entries are not removed, so the index stays valid.
        const qsizetype index = m_peers.size();
        Peer peer;
        peer.socket = socket;
        m_peers.append(peer);
        connect(socket, &QLocalSocket::readyRead, this, [this, index] { onReadable(index); });
        connect(socket, &QLocalSocket::disconnected, this, [this, index] { m_peers[index].ended = true; });
    }
}

void FakeDiscordApp::onReadable(qsizetype index) {
    Peer &peer = m_peers[index];
    if (!peer.socket) return;
    const QByteArray bytes = peer.socket->readAll();
    peer.received += bytes;
    peer.pending += bytes;
    // One read can bring part of a packet or several, so whole ones are taken in a loop and the
    // rest waits in pending.
    while (peer.pending.size() >= 8) {
        const quint32 op = qFromLittleEndian<quint32>(peer.pending.constData());
        const quint32 length = qFromLittleEndian<quint32>(peer.pending.constData() + 4);
        // Ops above 4 or payloads over 1 MiB (1 << 20 bytes) mark the peer malformed. Dropping the
        // buffer means no attempt is made to find the next packet boundary in it.
        if (op > 4 || length > (1u << 20)) {
            peer.malformed = true;
            peer.pending.clear();
            return;
        }
        // A length of 10 needs 18 bytes in all; with 15 pending, the packet stays put until more
        // arrives.
        if (quint64(peer.pending.size()) < 8 + quint64(length)) return;
        Packet packet{op, peer.pending.mid(8, qsizetype(length))};
        peer.pending.remove(0, 8 + qsizetype(length));
        // Recorded before the reply and the signal, so a packetReceived() listener finds it in
        // peers().
        m_peers[index].packets.append(packet);
        handle(index, packet);
        Q_EMIT packetReceived();
    }
}

// Replies go out for ops 0 and 1; the others, pongs (op 4) among them, are just kept in packets.
void FakeDiscordApp::handle(qsizetype index, const Packet &packet) {
    QLocalSocket *socket = m_peers[index].socket;
    if (!socket) return;
    if (packet.op == 0) {
        switch (m_handshake) {
        case Handshake::Ready:
            socket->write(packetOf(1, compact({{QStringLiteral("cmd"), QStringLiteral("DISPATCH")},
                                               {QStringLiteral("evt"), QStringLiteral("READY")},
                                               {QStringLiteral("data"),
                                                QJsonObject{{QStringLiteral("v"), 1},
                                                            {QStringLiteral("user"),
                                                             QJsonObject{{QStringLiteral("username"),
                                                                          QStringLiteral("listener")}}}}}})));
            break;
        case Handshake::RefuseClientId:
            socket->write(
                packetOf(2, compact({{QStringLiteral("code"), 4000},
                                     {QStringLiteral("message"), QStringLiteral("Invalid Client ID")}})));
            // Pushes the refusal out ahead of the disconnect, so the client can read the reason
            // before the connection ends.
            socket->flush();
            socket->disconnectFromServer();
            break;
        case Handshake::Silent:
            break;
        }
    } else if (packet.op == 1) {
        // The app answers every command with its echo and the nonce.
        const QJsonObject command = packet.json();
        // The echo's data is the command's args.activity. When that is absent, the undefined value
        // leaves the data key out of the object altogether.
        socket->write(packetOf(
            1, compact({{QStringLiteral("cmd"), command.value(QStringLiteral("cmd"))},
                        {QStringLiteral("data"),
                         command.value(QStringLiteral("args")).toObject().value(QStringLiteral("activity"))},
                        {QStringLiteral("evt"), QJsonValue::Null},
                        {QStringLiteral("nonce"), command.value(QStringLiteral("nonce"))}})));
    }
}

bool FakeDiscordApp::sendPacket(quint32 op, const QByteArray &payload) {
    return sendRaw(packetOf(op, payload));
}

bool FakeDiscordApp::sendRaw(const QByteArray &bytes) {
    for (qsizetype i = m_peers.size() - 1; i >= 0; --i) {
        if (m_peers[i].ended || !m_peers[i].socket) continue;
        // True means the socket took all the bytes for writing, not that the player has read them.
        return m_peers[i].socket->write(bytes) == bytes.size();
    }
    return false;
}

bool FakeDiscordApp::drop() {
    for (qsizetype i = m_peers.size() - 1; i >= 0; --i) {
        if (m_peers[i].ended || !m_peers[i].socket) continue;
        // Set here as well as in the disconnected handler, so connectedPeers() no longer counts
        // this peer once drop() returns.
        m_peers[i].ended = true;
        m_peers[i].socket->abort();
        return true;
    }
    return false;
}

} // namespace fakes
