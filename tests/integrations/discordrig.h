#pragma once

// A Discord client wired to two scripted gateways on loopback (the second one plays the
// resume host READY hands out), a fake REST transport for the artwork call, a private runtime
// folder where a fake desktop app can listen, a hand-driven life-cycle and a manual clock for
// every wait the client makes.

#include "fakes/fakehttpclient.h"
#include "fakes/fakewebsocketserver.h"
#include "integrations/discord/discordpresence.h"
#include "platform/applifecycle.h"
#include "platform/clock.h"
#include "platform/net/qthttpclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

class TestLifecycle : public AppLifecycle {
public:
    State state() const override { return current; }
    State current = State::Active;
};

inline QJsonObject jsonOf(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString textOf(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline bool waitFor(const std::function<bool()> &done, int ms = 5000) {
    return QTest::qWaitFor(done, ms);
}

inline QProcessEnvironment runtimeIn(const QString &folder) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    return environment;
}

struct DiscordRig {
    static inline const QString token = QStringLiteral("tok.secret-value");
    static inline const QString appId = QStringLiteral("1234567890123456789");
    // The gateway route: the user's token plus the advanced opt-in.
    static constexpr bool optedIn = true;

    QTemporaryDir runtime; // the desktop app's socket folder; nothing listens unless a test does
    ManualClock clock;
    net::QtHttpClient sockets;
    fakes::FakeHttpClient http;
    TestLifecycle lifecycle;
    fakes::FakeWebSocketServer gateway;
    fakes::FakeWebSocketServer resume;
    DiscordPresence presence;

    DiscordRig()
        : presence(sockets, http, clock, &lifecycle,
                   DiscordEndpoints{gateway.url(QStringLiteral("/?v=10&encoding=json")),
                                    QUrl(QStringLiteral("http://api.test")),
                                    QByteArrayLiteral("https://web.test"), runtimeIn(runtime.path())}) {}

    QString desktopSocket(int n = 0) const {
        return runtime.filePath(QStringLiteral("discord-ipc-%1").arg(n));
    }

    // Without a path, so the client has to add the query itself.
    QString resumeUrl() const { return resume.url(QString()).toString(); }

    // The frames a connection sent, parsed.
    static QList<QJsonObject> framesOf(const fakes::FakeWebSocketServer &server, qsizetype peer) {
        QList<QJsonObject> frames;
        if (peer < server.peers().size())
            for (const QString &text : server.peers().at(peer).texts)
                frames.append(jsonOf(text));
        return frames;
    }
    static QList<QJsonObject> opsOf(const fakes::FakeWebSocketServer &server, qsizetype peer, int op) {
        QList<QJsonObject> found;
        for (const QJsonObject &frame : framesOf(server, peer))
            if (frame.value(QStringLiteral("op")).toInt(-1) == op) found.append(frame);
        return found;
    }
    static qsizetype lastPeer(const fakes::FakeWebSocketServer &server) { return server.peers().size() - 1; }

    static bool hello(fakes::FakeWebSocketServer &server, std::optional<int> intervalMs = 41250) {
        QJsonObject d;
        if (intervalMs) d.insert(QStringLiteral("heartbeat_interval"), *intervalMs);
        return server.sendText(textOf({{QStringLiteral("op"), 10}, {QStringLiteral("d"), d}}));
    }
    bool ready(fakes::FakeWebSocketServer &server, const QString &session = QStringLiteral("sess-1"),
               const QJsonValue &status = QStringLiteral("online"), int seq = 1) {
        QJsonObject d{{QStringLiteral("session_id"), session},
                      {QStringLiteral("resume_gateway_url"), resumeUrl()}};
        if (!status.isUndefined())
            d.insert(QStringLiteral("user_settings"), QJsonObject{{QStringLiteral("status"), status}});
        return server.sendText(textOf({{QStringLiteral("op"), 0},
                                       {QStringLiteral("t"), QStringLiteral("READY")},
                                       {QStringLiteral("s"), seq},
                                       {QStringLiteral("d"), d}}));
    }
    static bool send(fakes::FakeWebSocketServer &server, const QJsonObject &frame) {
        return server.sendText(textOf(frame));
    }

    // A new connection arrives at server, gets HELLO and answers with the given op.
    bool handshake(fakes::FakeWebSocketServer &server, qsizetype peers, int answerOp) {
        if (!waitFor([&] { return server.peers().size() == peers; })) return false;
        if (!hello(server)) return false;
        return waitFor([&] { return !opsOf(server, lastPeer(server), answerOp).isEmpty(); });
    }

    // configure, HELLO, identify, READY: an identified session on the first gateway peer.
    bool connectReady(const QString &status = QStringLiteral("online")) {
        presence.configure(token, appId, true, optedIn);
        if (!handshake(gateway, gateway.peers().size() + 1, 2)) return false;
        if (!ready(gateway, QStringLiteral("sess-1"), status)) return false;
        return waitFor([&] { return presence.identified(); });
    }
};
