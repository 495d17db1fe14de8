#pragma once

// A WebSocket server inside the test process, on 127.0.0.1 and a port the system picks.
// It keeps every connection it accepts; the test speaks through the latest one.

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

class QWebSocket;
class QWebSocketServer;

namespace fakes {

class FakeWebSocketServer : public QObject {
    Q_OBJECT
public:
    struct Peer {
        QPointer<QWebSocket> socket;
        QString origin;
        QNetworkRequest handshake; // the opening request, its header fields included
        QStringList texts;         // text messages received, in order
        QList<QByteArray> binaries;
        // The code and reason of the close frame the client sent, once it did.
        std::optional<int> closeCode;
        QString closeReason;
    };

    explicit FakeWebSocketServer(QObject *parent = nullptr);
    ~FakeWebSocketServer() override;

    bool isListening() const;
    // ws://127.0.0.1:<port> followed by path.
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // Sends every text message back as it arrives.
    void setEcho(bool echo) { m_echo = echo; }

    const QList<Peer> &peers() const { return m_peers; }

    // To the latest connection; false when there is none still open.
    bool sendText(const QString &text);
    bool sendBinary(const QByteArray &data);
    bool close(int code, const QString &reason = {});
    // Ends the latest connection's TCP stream without a close frame.
    bool drop();

Q_SIGNALS:
    void peerConnected();
    void textReceived(const QString &text);
    void peerClosed();

private:
    QWebSocket *latest() const;

    QWebSocketServer *m_server;
    QList<Peer> m_peers;
    bool m_echo = false;
    QSet<qsizetype> m_closedHere;
};

} // namespace fakes
