// The desktop app's end of the local socket, with any bytes: after the player's handshake the
// input arrives as the app would send it, cut into pieces, on a real socket. What the player
// makes of it must match the packet rules worked out here over the whole stream at once, so a
// reading that depends on how the bytes were cut, reads on after the link ended, or answers
// what it should not, shows.

#include "fuzzsupport.h"
#include "integrations/discord/discordipc.h"
#include "platform/clock.h"
#include "platform/json.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

using namespace std::string_view_literals;

namespace readersfuzz {
namespace {

const QString appId = QStringLiteral("1311427589036548096");

QString fail(const char *what) {
    return QString::fromLatin1(what);
}

struct Packet {
    quint32 op = 0;
    QByteArray payload;
};

// The object lives as long as the document it is read from.
std::optional<json::Object> objectOf(const std::optional<json::Document> &document) {
    json::Object object;
    if (!document || document->root.get(object) != simdjson::SUCCESS) return std::nullopt;
    return object;
}

// What the player must make of the app's stream.
struct Expected {
    enum class End { Connecting, Ready, Lost, Refused } end = End::Connecting;
    QList<QByteArray> pongs; // the payloads of the pings it answers, in order
    int closeCode = 0;
    bool whole = true; // the stream ends where a packet ends
};

Expected expect(QByteArrayView stream) {
    Expected e;
    const auto lost = [&e](int code) {
        e.end = Expected::End::Lost;
        e.closeCode = code;
        return e;
    };
    qsizetype at = 0;
    while (stream.size() - at >= 8) {
        const quint32 op = qFromLittleEndian<quint32>(stream.data() + at);
        const quint32 length = qFromLittleEndian<quint32>(stream.data() + at + 4);
        if (op > discord::ipcPong || length > discord::longestIpcPayload) return lost(0);
        if (stream.size() - at - 8 < qsizetype(length)) {
            e.whole = false;
            return e;
        }
        const QByteArrayView payload = stream.sliced(at + 8, qsizetype(length));
        at += 8 + qsizetype(length);
        if (op == discord::ipcPing) {
            // An empty ping has nothing to echo.
            if (!payload.isEmpty()) e.pongs.append(payload.toByteArray());
            continue;
        }
        if (op == discord::ipcPong) continue;
        if (op == discord::ipcHandshake) return lost(0); // only the player opens with one
        const auto document = json::parse(payload);
        const auto object = objectOf(document);
        if (!object) return lost(0);
        if (op == discord::ipcClose) {
            const auto code = json::int64Field(*object, "code"sv);
            const int closeCode = code && *code > 0 && *code < 100000 ? int(*code) : 0;
            if (e.end == Expected::End::Connecting && closeCode == DiscordIpc::invalidClientId) {
                e.end = Expected::End::Refused;
                e.closeCode = closeCode;
                return e;
            }
            return lost(closeCode);
        }
        if (e.end == Expected::End::Connecting &&
            json::stringField(*object, "cmd"sv) == QLatin1String("DISPATCH") &&
            json::stringField(*object, "evt"sv) == QLatin1String("READY"))
            e.end = Expected::End::Ready;
    }
    e.whole = at == stream.size();
    return e;
}

// The packets the player sent; nothing when its bytes do not split into whole packets of the
// kinds a player sends (handshake, command, pong).
std::optional<QList<Packet>> packetsOf(QByteArrayView bytes) {
    QList<Packet> packets;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return std::nullopt;
        const quint32 op = qFromLittleEndian<quint32>(bytes.data() + at);
        const quint32 length = qFromLittleEndian<quint32>(bytes.data() + at + 4);
        if ((op != discord::ipcHandshake && op != discord::ipcFrame && op != discord::ipcPong) ||
            bytes.size() - at - 8 < qsizetype(length))
            return std::nullopt;
        packets.append({op, bytes.sliced(at + 8, qsizetype(length)).toByteArray()});
        at += 8 + qsizetype(length);
    }
    return packets;
}

// The app: one listening socket for the whole run, one connection per input.
struct App {
    QString folder;
    QLocalServer server;
    QLocalSocket *peer = nullptr;
    QByteArray received; // every byte the player sent on this input's connection
    bool ended = false;  // the player hung up
    int extraConnections = 0;

    App() : folder(scratch(QStringLiteral("discord-ipc"))) {
        server.listen(folder + QStringLiteral("/discord-ipc-0"));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                if (peer) {
                    ++extraConnections;
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                peer = socket;
                QObject::connect(socket, &QLocalSocket::readyRead, &server,
                                 [this, socket] { received += socket->readAll(); });
                QObject::connect(socket, &QLocalSocket::disconnected, &server, [this] { ended = true; });
            }
        });
    }

    void reset() {
        if (QLocalSocket *socket = std::exchange(peer, nullptr)) {
            socket->disconnect(&server);
            socket->abort();
            socket->deleteLater();
        }
        received.clear();
        ended = false;
        extraConnections = 0;
    }

    QList<QByteArray> pongs() const {
        QList<QByteArray> found;
        for (const Packet &packet : packetsOf(received).value_or(QList<Packet>{}))
            if (packet.op == discord::ipcPong) found.append(packet.payload);
        return found;
    }
};

App &theApp() {
    // Kept for the whole process, past the application object.
    static App *const app = new App;
    return *app;
}

// Runs the event loop until done holds; false when it still does not after a while.
template <typename Done> bool pump(Done done) {
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

QByteArray packetOf(quint32 op, const QByteArray &payload) {
    return discord::ipcPacket(op, payload);
}

QString run(App &app, DiscordIpc &ipc, QByteArrayView stream, qsizetype piece, const Expected &expected) {
    ipc.start(appId);
    if (!pump([&] { return app.peer && app.received.size() >= 8; }))
        return fail("the player never reached the app");
    if (!pump([&] { return packetsOf(app.received).has_value(); })) return fail("handshake cut short");
    {
        const auto sent = packetsOf(app.received);
        const QByteArray handshake = sent->value(0).payload;
        const auto document = json::parse(handshake);
        const auto hello = objectOf(document);
        if (sent->size() != 1 || sent->front().op != discord::ipcHandshake || !hello ||
            json::int64Field(*hello, "v"sv) != 1 || json::stringField(*hello, "client_id"sv) != appId)
            return fail("the handshake is not one packet naming the application");
    }
    if (ipc.state() != DiscordIpc::State::Connecting) return fail("not connecting after the handshake");

    for (qsizetype at = 0; at < stream.size() && !app.ended; at += piece) {
        const QByteArrayView part = stream.sliced(at, std::min(piece, stream.size() - at));
        app.peer->write(part.data(), part.size());
        app.peer->flush();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    const bool alive = expected.end == Expected::End::Connecting || expected.end == Expected::End::Ready;
    const QByteArray sentinel = QByteArrayLiteral("{\"nonce\":\"last\"}");
    if (!alive) {
        if (!pump([&] { return app.ended; })) return fail("the link was not dropped");
    } else if (expected.whole) {
        // A last ping behind the stream: its answer means everything before it was read.
        app.peer->write(packetOf(discord::ipcPing, sentinel));
        app.peer->flush();
        if (!pump([&] { return app.ended || app.pongs().size() > expected.pongs.size(); }))
            return fail("the player stopped reading");
    } else {
        if (!pump([&] { return app.ended || app.pongs().size() >= expected.pongs.size(); }))
            return fail("pings left unanswered");
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    if (alive && app.ended) return fail("the link dropped on a stream the app may send");

    const auto sent = packetsOf(app.received);
    if (!sent) return fail("the player sent something that is not a whole packet");
    for (qsizetype i = 1; i < sent->size(); ++i)
        if ((*sent)[i].op == discord::ipcHandshake) return fail("a second handshake on one link");
    QList<QByteArray> pongs = app.pongs();
    if (alive && expected.whole) {
        if (pongs.isEmpty() || pongs.takeLast() != sentinel) return fail("the last ping was not echoed");
    }
    // Answers still buffered when the link dropped may be lost with it; none may be made up.
    const QList<QByteArray> due =
        alive ? expected.pongs : expected.pongs.first(std::min(pongs.size(), expected.pongs.size()));
    if (pongs != due) return fail("pongs differ from the pings sent");

    using State = DiscordIpc::State;
    switch (expected.end) {
    case Expected::End::Connecting:
        if (ipc.state() != State::Connecting) return fail("left connecting without a ready or a fault");
        break;
    case Expected::End::Ready:
        if (ipc.state() != State::Ready) return fail("ready not taken");
        break;
    case Expected::End::Lost:
        if (ipc.state() != State::NotRunning || !ipc.retryScheduled())
            return fail("a broken link without a retry");
        if (ipc.closeCode() != expected.closeCode) return fail("close code not kept");
        break;
    case Expected::End::Refused:
        if (ipc.state() != State::Refused || ipc.retryScheduled() || ipc.closeCode() != DiscordIpc::invalidClientId)
            return fail("a refused application id retried or not told");
        break;
    }
    if (app.extraConnections > 0) return fail("a second connection while the first was in use");
    if (expected.end != Expected::End::Connecting) reached(expected.end == Expected::End::Ready);

    // A card goes out only on a ready link, as one command that names this player.
    discord::ActivityObject card;
    card.details = QStringLiteral("Atlas");
    card.state = QStringLiteral("Someone");
    card.largeText = QStringLiteral("Atlas");
    const qsizetype before = sent->size();
    const bool shown = ipc.setActivity(card);
    if (shown != (expected.end == Expected::End::Ready)) return fail("a card sent on a link that is not ready");
    if (shown) {
        if (!pump([&] {
                const auto now = packetsOf(app.received);
                return app.ended || (now && now->size() > before && now->last().op == discord::ipcFrame);
            }))
            return fail("the card never left");
        const QByteArray payload = packetsOf(app.received)->last().payload;
        const auto document = json::parse(payload);
        const auto command = objectOf(document);
        if (!command || json::stringField(*command, "cmd"sv) != QLatin1String("SET_ACTIVITY"))
            return fail("the card is not a set-activity command");
    }

    ipc.stop();
    if (ipc.state() != State::Off || ipc.retryScheduled()) return fail("stop left something running");
    if (!app.ended && !pump([&] { return app.ended; })) return fail("stop left the link open");
    return {};
}

} // namespace

QString discordIpc(QByteArrayView data) {
    App &app = theApp();
    app.reset();
    if (!app.server.isListening()) return fail("the app's socket is not listening");
    // The first byte sets the size of the pieces the stream arrives in; 0 sends it whole.
    const QByteArrayView stream = data.isEmpty() ? QByteArrayView() : data.sliced(1);
    const qsizetype piece = data.isEmpty() || data[0] == 0 ? std::max<qsizetype>(stream.size(), 1)
                                                            : qsizetype(quint8(data[0]));
    const Expected expected = expect(stream);

    QString broken;
    {
        ManualClock clock;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), app.folder);
        DiscordIpc ipc(clock, environment);
        broken = run(app, ipc, stream, piece, expected);
    }
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return broken;
}

} // namespace readersfuzz
