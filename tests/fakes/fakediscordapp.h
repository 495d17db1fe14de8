#pragma once

// The Discord desktop app's local socket, inside the test process: a QLocalServer on a path
// the test chooses. It reads the player's packets (little-endian op and length, then JSON),
// keeps every one per connection, answers the handshake as the test asks and answers each
// command the way the app does.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace fakes {

class FakeDiscordApp : public QObject {
    Q_OBJECT
public:
    enum class Handshake {
        Ready,          // DISPATCH READY, as the app does for a known application
        RefuseClientId, // CLOSE with code 4000, then the connection ends
        Silent,         // no answer at all
    };

    struct Packet {
        quint32 op = 0;
        QByteArray payload;
        QJsonObject json() const; // empty when the payload is not a JSON object
    };

    struct Peer {
        QPointer<QLocalSocket> socket;
        QByteArray pending; // bytes not yet forming a packet
        QList<Packet> packets;
        bool malformed = false; // a packet that no player should send
        bool ended = false;     // the player closed, or the fake did

        std::optional<QJsonObject> handshake() const;
        // The JSON of every FRAME packet, in order.
        QList<QJsonObject> commands() const;
        QList<QByteArray> pongs() const;
        // Every byte received, for checks that something never appears.
        QByteArray received;
    };

    explicit FakeDiscordApp(QObject *parent = nullptr);
    ~FakeDiscordApp() override;

    // Starts listening at path (removing a stale socket file first); false on failure.
    bool listen(const QString &path);
    // Stops listening and ends every connection, like the app quitting.
    void quit();
    bool isListening() const;

    void setHandshake(Handshake handshake) { m_handshake = handshake; }

    const QList<Peer> &peers() const { return m_peers; }
    qsizetype connectedPeers() const;

    // To the latest connection; false when there is none still open.
    bool sendPacket(quint32 op, const QByteArray &payload);
    bool sendRaw(const QByteArray &bytes);
    // Ends the latest connection without a CLOSE packet.
    bool drop();

Q_SIGNALS:
    void packetReceived();

private:
    void onConnection();
    void onReadable(qsizetype index);
    void handle(qsizetype index, const Packet &packet);

    QLocalServer *m_server;
    QList<Peer> m_peers;
    Handshake m_handshake = Handshake::Ready;
};

} // namespace fakes
