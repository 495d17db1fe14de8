/*
 * Opens WebSockets through net::QtHttpClient and checks sending, receiving and the ways a
 * connection can end. Most tests talk to a fake WebSocket server, while openingFails uses a plain
 * HTTP server or a closed port. The socket is used as soon as it is opened, and a failure to
 * connect shows up in the result of the first send. Once a connection has ended, later calls must
 * report an error instead of waiting. The helpers at the top turn the nested result variants into
 * values that are easy to compare.
 */
#include "fakes/fakehttpserver.h"
#include "fakes/fakewebsocketserver.h"
#include "platform/net/qthttpclient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using fakes::FakeWebSocketServer;
using Kind = net::TransportError::Kind;

namespace {
net::Request wsRequest(const QUrl &url) {
    net::Request request;
    request.url = url;
    return request;
}

// Blocks in a nested event loop until a message or an error arrives.
net::WebSocketReceive receiveNow(net::WebSocket &socket) {
    return QCoro::waitFor(socket.receive());
}

// The result is a message or an error, and a message is text or bytes. Anything but text gives the
// marker string, so a mismatch shows as a failed comparison and not as an exception from std::get.
QString textOf(const net::WebSocketReceive &result) {
    if (const auto *message = std::get_if<net::WebSocketMessage>(&result))
        if (const auto *text = std::get_if<QString>(message)) return *text;
    return QStringLiteral("<not a text message>");
}

// Empty when a message was received, so comparing it with a Kind fails in that case.
std::optional<Kind> errorKind(const net::WebSocketReceive &result) {
    if (const auto *error = std::get_if<net::TransportError>(&result)) return error->kind;
    return std::nullopt;
}
} // namespace

class TestTransportWebSocket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messagesGoBothWays() {
        FakeWebSocketServer server;
        QVERIFY(server.isListening());
        server.setEcho(true);
        net::QtHttpClient client;
        net::Request request = wsRequest(server.url(QStringLiteral("/gateway?v=9")));
        request.header("Origin", "https://app.example").header("X-Client", "aurelin");
        const auto socket = client.openWebSocket(request);

        // Nothing waits for the handshake here: sending right after opening is allowed, and an
        // empty optional means it went well.
        QCOMPARE(QCoro::waitFor(socket->sendText(QStringLiteral("{\"op\":2}"))), std::nullopt);
        QCOMPARE(textOf(receiveNow(*socket)), QStringLiteral("{\"op\":2}"));
        QCOMPARE(server.peers().size(), 1);
        const auto &peer = server.peers().first();
        QCOMPARE(peer.origin, QStringLiteral("https://app.example"));
        QCOMPARE(peer.handshake.rawHeader("X-Client"), QByteArray("aurelin"));
        QCOMPARE(peer.handshake.url().query(), QStringLiteral("v=9"));

        // Messages that arrive before anyone asks wait in order; bytes stay bytes.
        QVERIFY(server.sendText(QStringLiteral("one")));
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and be empty.
        QVERIFY(server.sendBinary(QByteArray("\x00\x01\xff", 3)));
        QVERIFY(server.sendText(QStringLiteral("two")));
        // Lets all three messages arrive before the first receive(), so they have to be queued by
        // the socket.
        QTest::qWait(50);
        QCOMPARE(textOf(receiveNow(*socket)), QStringLiteral("one"));
        const auto binary = receiveNow(*socket);
        QVERIFY(std::holds_alternative<net::WebSocketMessage>(binary));
        QCOMPARE(std::get<QByteArray>(std::get<net::WebSocketMessage>(binary)),
                 QByteArray("\x00\x01\xff", 3));
        QCOMPARE(textOf(receiveNow(*socket)), QStringLiteral("two"));
    }

    // Even a normal close with code 1000 ends a waiting receive with an error. The close code
    // tells it apart from a dropped connection, which has none.
    void theEndOfAConnection_data() {
        QTest::addColumn<int>("serverCloseCode"); // 0: the server drops the connection
        QTest::addColumn<std::optional<int>>("peerCloseCode");
        QTest::addColumn<int>("kind");
        QTest::newRow("closed with an application code")
            << 4004 << std::optional<int>(4004) << int(Kind::Other);
        QTest::newRow("closed normally") << 1000 << std::optional<int>(1000) << int(Kind::Other);
        QTest::newRow("dropped without a close frame")
            << 0 << std::optional<int>() << int(Kind::NoConnection);
    }

    void theEndOfAConnection() {
        QFETCH(int, serverCloseCode);
        QFETCH(std::optional<int>, peerCloseCode);
        QFETCH(int, kind);
        FakeWebSocketServer server;
        net::QtHttpClient client;
        const auto socket = client.openWebSocket(wsRequest(server.url()));
        QCOMPARE(QCoro::waitFor(socket->sendText(QStringLiteral("hello"))), std::nullopt);
        // The server must know the peer before it can close or drop it.
        QTRY_COMPARE(server.peers().size(), 1);

        // Started before the connection ends, so this covers a receive that is already waiting;
        // the one further down covers a receive that starts afterwards.
        auto waiting = socket->receive();
        QCOMPARE(socket->peerCloseCode(), std::nullopt);
        QVERIFY(serverCloseCode ? server.close(serverCloseCode, QStringLiteral("authentication failed"))
                                : server.drop());
        const auto result = QCoro::waitFor(waiting);
        QCOMPARE(errorKind(result), std::optional<Kind>(Kind(kind)));
        QCOMPARE(socket->peerCloseCode(), peerCloseCode);
        // Ended stays ended, for sending and receiving alike.
        QCOMPARE(errorKind(receiveNow(*socket)), std::optional<Kind>(Kind(kind)));
        const auto sent = QCoro::waitFor(socket->sendText(QStringLiteral("late")));
        // Only the presence of an error is checked for a late send, not its kind.
        QVERIFY(sent.has_value());
    }

    void closingEndsWaitingReceivesAndTellsThePeer() {
        FakeWebSocketServer server;
        // Created before the close so that the signal can't be missed.
        QSignalSpy closed(&server, &FakeWebSocketServer::peerClosed);
        net::QtHttpClient client;
        const auto socket = client.openWebSocket(wsRequest(server.url()));
        QCOMPARE(QCoro::waitFor(socket->sendText(QStringLiteral("hello"))), std::nullopt);
        // Two receives wait at once, and closing must end both, not just the older one.
        auto first = socket->receive();
        auto second = socket->receive();
        socket->close(4000, QStringLiteral("reconnecting"));
        QCOMPARE(errorKind(QCoro::waitFor(first)), std::optional<Kind>(Kind::Cancelled));
        QCOMPARE(errorKind(QCoro::waitFor(second)), std::optional<Kind>(Kind::Cancelled));
        QVERIFY(closed.wait(5000));
        QCOMPARE(server.peers().first().closeCode, std::optional<int>(4000));
        QCOMPARE(server.peers().first().closeReason, QStringLiteral("reconnecting"));
        // The code reports only a close begun by the other side, so it stays empty when this side
        // closes.
        QCOMPARE(socket->peerCloseCode(), std::nullopt);
    }

    // The waiting task outlives its socket and must still end, with Cancelled, when the socket is
    // destroyed.
    void destroyingTheSocketEndsWaitingReceives() {
        FakeWebSocketServer server;
        net::QtHttpClient client;
        auto socket = client.openWebSocket(wsRequest(server.url()));
        auto waiting = socket->receive();
        socket.reset();
        QCOMPARE(errorKind(QCoro::waitFor(waiting)), std::optional<Kind>(Kind::Cancelled));
    }

    void openingFails_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::newRow("nobody listening") << "closed" << int(Kind::NoConnection);
        QTest::newRow("handshake never answered") << "silent" << int(Kind::TimedOut);
        // Here -1 means that an error is required but its kind is left open.
        QTest::newRow("not a websocket server") << "plain" << -1;
    }

    void openingFails() {
        QFETCH(QString, target);
        QFETCH(int, kind);
        fakes::FakeHttpServer http([&](const fakes::RecordedRequest &) {
            return target == QLatin1String("silent") ? fakes::FakeResponse::never()
                                                     : fakes::FakeResponse::withStatus(404, "no");
        });
        quint16 port = http.port();
        // The probe is destroyed at the end of this block, which leaves a port that refuses
        // connections. The other rows use the HTTP server's port.
        if (target == QLatin1String("closed")) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        net::ClientOptions options;
        // Bounds the handshake too, so the "silent" row ends with TimedOut after about 0.3 s.
        options.defaultTimeoutSeconds = 0.3;
        net::QtHttpClient client(options);
        const auto socket =
            client.openWebSocket(wsRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port))));
        const auto sent = QCoro::waitFor(socket->sendText(QStringLiteral("hello")));
        QVERIFY(sent.has_value());
        if (kind >= 0) QCOMPARE(int(sent->kind), kind);
        QVERIFY(!sent->description.isEmpty());
        // The reason the opening failed is kept, so receiving reports the same kind as sending
        // did.
        QCOMPARE(errorKind(receiveNow(*socket)), std::optional<Kind>(sent->kind));
        QCOMPARE(socket->peerCloseCode(), std::nullopt);
    }
};

// Sockets need a running event loop, which the QCoreApplication made here provides without a
// display.
QTEST_GUILESS_MAIN(TestTransportWebSocket)
#include "test_transport_websocket.moc"
