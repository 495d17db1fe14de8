#pragma once

// The listening card on the user's Discord account, published spaced and coalesced over one
// of two routes:
// - the Discord desktop app on this computer (DiscordIpc), the default: it needs no token and
//   shows the card for the account signed in to the app;
// - the gateway, signed in to with the user's own account token, which Discord's terms do not
//   allow for user accounts. Taken only when the user pasted a token and opted in; the session
//   is kept alive here (heartbeats, resume, back-off).
//
// The token goes to the gateway and to the asset call of the REST API, nowhere else; the
// desktop route never sees it.

#include "integrations/discord/discordactivity.h"
#include "integrations/discord/discordipc.h"
#include "platform/clock.h"

#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

class AppLifecycle;

namespace net {
class HttpClient;
class WebSocket;
class WebSocketConnector;
} // namespace net

// The Discord hosts; tests point them at local fakes.
struct DiscordEndpoints {
    QUrl gateway = QUrl(QStringLiteral("wss://gateway.discord.gg/?v=10&encoding=json"));
    // Scheme and host of the REST API; the asset path is added to it.
    QUrl api = QUrl(QStringLiteral("https://discord.com"));
    QByteArray origin = QByteArrayLiteral("https://discord.com");
    // Where the desktop app's socket is looked for (its runtime and temporary folders).
    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
};

class DiscordPresence : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)
    Q_PROPERTY(QString appId READ appId NOTIFY appIdChanged)
    // The user opted in to the gateway route (the advanced setting).
    Q_PROPERTY(bool useGateway READ useGateway NOTIFY useGatewayChanged)
    // The card goes through the gateway: opted in and a token is there. Otherwise through the
    // desktop app.
    Q_PROPERTY(bool viaGateway READ viaGateway NOTIFY viaGatewayChanged)

public:
    using Endpoints = DiscordEndpoints;

    static constexpr double updateSpacing = 1.2;     // seconds between presence updates
    static constexpr double signOffDelay = 0.25;     // seconds before a signed-off socket closes
    static constexpr double socketTimeout = 60;      // seconds
    static constexpr double assetTimeout = 15;       // seconds
    static constexpr double firstBackoff = 2;        // seconds
    static constexpr double longestBackoff = 60;     // seconds
    static constexpr double reconnectAfterOp7 = 0.5; // seconds
    static constexpr double shortestHeartbeat = 1;   // seconds; a shorter HELLO interval is raised to it
    static constexpr int goingAway = 1001;
    static constexpr int normalClosure = 1000;

    // Status lines of the desktop route; the rest are shared with the gateway.
    static inline const QString connectedToApp = QStringLiteral("connected to discord");
    static inline const QString appNotRunning = QStringLiteral("discord app not running");
    static inline const QString appRefusedId = QStringLiteral("discord refused the application id");

    // Sockets come from sockets, the artwork upload goes through http, every wait runs on
    // clock. Without a life-cycle nothing signs off on entering the background or on quitting.
    DiscordPresence(net::WebSocketConnector &sockets, net::HttpClient &http, Clock &clock,
                    AppLifecycle *lifecycle = nullptr, Endpoints endpoints = {}, QObject *parent = nullptr);
    ~DiscordPresence() override;

    QString status() const { return m_status; }
    bool enabled() const { return m_enabled; }
    QString token() const { return m_token; }
    QString appId() const { return m_appId; }
    bool useGateway() const { return m_useGateway; }
    bool viaGateway() const { return m_useGateway && !m_token.isEmpty(); }

    // Connection. The gateway is used only with useGateway and a token; otherwise the card goes
    // to the desktop app under the application id.
    void configure(const QString &token, const QString &appId, bool enabled, bool useGateway = false);
    void connect();
    void stop(const QString &status);
    void closeSocket();
    // The application became active: a heartbeat on a live session, otherwise a connection (on
    // the desktop route: a look for the app now rather than at the next retry).
    Q_INVOKABLE void nudge();
    // Clears the card and signs off; sync blocks the calling thread for the close delay.
    void suspend(bool sync);

    // Publishing; nothing clears the card.
    void setActivity(const std::optional<DiscordActivity> &activity);
    void scheduleFlush();
    QCoro::Task<> flush();
    // madeAt: when the activity's position was read.
    QCoro::Task<discord::ActivityObject> buildActivity(DiscordActivity activity, double madeAt);
    QCoro::Task<std::optional<QString>> externalAsset(QUrl url);

    // Read by tests and by the settings screen's helpers.
    // The route in use can carry the card: identified on the gateway, handshaken with the app.
    bool linked() const { return viaGateway() ? m_identified : m_ipc->ready(); }
    const DiscordIpc &desktop() const { return *m_ipc; }
    bool identified() const { return m_identified; }
    bool fatal() const { return m_fatal; }
    bool hasSocket() const { return bool(m_socket); }
    bool reconnectScheduled() const { return bool(m_reconnect); }
    double backoff() const { return m_backoff; }
    QString sessionId() const { return m_sessionId; }
    QString resumeUrl() const { return m_resumeUrl; }
    QString userStatus() const { return m_userStatus; }
    std::optional<qint64> seq() const { return m_seq; }
    const std::optional<DiscordActivity> &pending() const { return m_pending; }
    bool dirty() const { return m_dirty; }
    const QHash<QString, QString> &assets() const { return m_assets; }

Q_SIGNALS:
    void statusChanged();
    void enabledChanged();
    void tokenChanged();
    void appIdChanged();
    void useGatewayChanged();
    void viaGatewayChanged();

private:
    void setStatus(const QString &status);
    void setEnabled(bool enabled);
    void setToken(const QString &token);
    void setAppId(const QString &appId);
    void setUseGateway(bool useGateway);
    // The desktop route needs an application id for its handshake, the gateway a token.
    bool canConnect() const {
        return m_enabled && !m_fatal && (viaGateway() || discord::isSnowflake(m_appId));
    }
    void onDesktopState();

    QCoro::Task<> receiveLoop(std::shared_ptr<net::WebSocket> socket, quint64 generation);
    void handleFrame(quint64 generation, const discord::Frame &frame);
    void handleClose(quint64 generation, int code);
    void onReady();
    void startHeartbeat(double interval);
    void heartbeat(quint64 generation, double interval);
    void scheduleReconnect(double delay);
    void send(const QByteArray &frame);
    void cancelFlush();
    QCoro::Task<> runFlush(quint64 flushGeneration);
    void onEnteredBackground();

    net::WebSocketConnector &m_sockets;
    net::HttpClient &m_http;
    Clock &m_clock;
    Endpoints m_endpoints;

    QString m_status = QStringLiteral("off");
    bool m_enabled = true;
    QString m_token;
    QString m_appId;
    bool m_useGateway = false;
    DiscordIpc *m_ipc; // a child

    std::shared_ptr<net::WebSocket> m_socket;
    quint64 m_gen = 0;
    std::optional<qint64> m_seq;
    QString m_sessionId;
    QString m_resumeUrl;
    QString m_userStatus = QStringLiteral("online");
    bool m_identified = false;
    bool m_fatal = false;
    std::unique_ptr<Clock::Timer> m_heartbeat;
    std::unique_ptr<Clock::Timer> m_reconnect;
    double m_backoff = firstBackoff;
    // Sockets signed off and waiting for their closing frame.
    std::vector<std::pair<std::unique_ptr<Clock::Timer>, std::shared_ptr<net::WebSocket>>> m_signingOff;

    std::optional<DiscordActivity> m_pending;
    double m_pendingAt = 0; // clock time the pending card's position was read
    bool m_dirty = false;
    double m_lastSent = -1e18;
    bool m_flushing = false; // a flush is scheduled or running
    quint64 m_flushGen = 0;
    std::unique_ptr<Clock::Timer> m_flushTimer;
    QHash<QString, QString> m_assets;
    quint64 m_assetsGen = 0;
};
