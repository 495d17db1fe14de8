// The connection half of DiscordPresence: configuration and the choice of route; on the
// gateway the socket and its receive loop, identify and resume, heartbeats, reconnecting with
// back-off; signing off on either route.

#include "integrations/discord/discordpresence.h"

#include "platform/applifecycle.h"
#include "platform/net/websocket.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {
const QString connectingText = QStringLiteral("connecting\u2026");
const QString retryingText = QStringLiteral("disconnected, retrying\u2026");

// generateDouble() gives 0 up to but not including 1, so low can occur and high is the open end.
double randomBetween(double low, double high) {
    return low + QRandomGenerator::global()->generateDouble() * (high - low);
}

QString textOf(const net::WebSocketMessage &message) {
    if (const auto *text = std::get_if<QString>(&message)) return *text;
    return {};
}
} // namespace

// The parameter endpoints is already moved from when m_ipc is built, so the desktop part is read
// from the member. Members are initialised in the order of their declaration, which means
// m_endpoints must stay declared before m_ipc.
DiscordPresence::DiscordPresence(net::WebSocketConnector &sockets, net::HttpClient &http, Clock &clock,
                                 AppLifecycle *lifecycle, Endpoints endpoints, QObject *parent)
    : QObject(parent), m_sockets(sockets), m_http(http), m_clock(clock), m_endpoints(std::move(endpoints)),
      m_ipc(new DiscordIpc(clock, m_endpoints.desktop, this)) {
    QObject::connect(m_ipc, &DiscordIpc::stateChanged, this, &DiscordPresence::onDesktopState);
    if (lifecycle) {
        QObject::connect(lifecycle, &AppLifecycle::enteredBackground, this,
                         &DiscordPresence::onEnteredBackground);
        // The blocking form is used because a timer started now might not fire before the process
        // ends.
        QObject::connect(lifecycle, &AppLifecycle::aboutToTerminate, this, [this] { suspend(true); });
    }
}

DiscordPresence::~DiscordPresence() {
    // Ends the receive loop, which holds the socket until it sees the close; the new generation
    // makes that close read as ours rather than a dropped connection.
    ++m_gen;
    if (m_socket) m_socket->close(goingAway, {});
    // Sockets still waiting for their delayed sign-off are closed now, as their timers go away
    // with this object. Entries already closed by their timer are null.
    for (auto &[timer, socket] : m_signingOff)
        if (socket) socket->close(normalClosure, {});
}

// Signals only a real change, so setting the same line again causes no updates. The setters below
// follow the same pattern and do nothing else; it is configure() that acts on the new values.
void DiscordPresence::setStatus(const QString &status) {
    if (m_status == status) return;
    m_status = status;
    Q_EMIT statusChanged();
}

void DiscordPresence::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

void DiscordPresence::setToken(const QString &token) {
    if (m_token == token) return;
    m_token = token;
    Q_EMIT tokenChanged();
}

void DiscordPresence::setAppId(const QString &appId) {
    if (m_appId == appId) return;
    m_appId = appId;
    Q_EMIT appIdChanged();
}

void DiscordPresence::setUseGateway(bool useGateway) {
    if (m_useGateway == useGateway) return;
    m_useGateway = useGateway;
    Q_EMIT useGatewayChanged();
}

void DiscordPresence::configure(const QString &token, const QString &appId, bool enabled, bool useGateway) {
    const QString bareToken = discord::normaliseToken(token);
    const QString bareAppId = discord::normaliseAppId(appId);
    // The comparison uses the normalised texts and must come before the setters overwrite the old
    // values. Saving the same token with stray spaces around it therefore does not drop the
    // connection.
    const bool changed = bareToken != m_token || bareAppId != m_appId;
    const bool appIdChanged = bareAppId != m_appId;
    const bool wasGateway = viaGateway();
    setToken(bareToken);
    setAppId(bareAppId);
    setEnabled(enabled);
    setUseGateway(useGateway);
    const bool gateway = viaGateway();
    if (gateway != wasGateway) Q_EMIT viaGatewayChanged();
    // Saving the settings is what lifts an earlier refusal, even when nothing in them changed.
    m_fatal = false;
    if (changed) {
        m_assets.clear();
        ++m_assetsGen;
    }
    if (!enabled) {
        // The pending activity is not touched, so the card can go out again when the user switches
        // the feature back on.
        stop(QStringLiteral("off"));
        return;
    }
    if (!gateway) {
        // The desktop app: its handshake names the application, so only a new id (or leaving
        // the gateway) drops the link.
        if (!discord::isSnowflake(m_appId)) {
            stop(QStringLiteral("waiting for an application id"));
            return;
        }
        if (wasGateway || appIdChanged) stop(connectingText);
        if (m_pending) m_dirty = true;
        connect();
        return;
    }
    // If neither the settings nor the route changed, an open socket stays as it is and connect()
    // returns early.
    if (changed || !wasGateway) {
        stop(connectingText);
        // A new token never resumes the old one's session.
        m_sessionId.clear();
        m_resumeUrl.clear();
    }
    if (m_pending) m_dirty = true;
    connect();
}

// May be called at any time: it does nothing when connecting is not allowed, and on the gateway it
// keeps an existing socket. configure(), the reconnect timer and nudge() rely on that.
void DiscordPresence::connect() {
    if (!canConnect()) return;
    if (!viaGateway()) {
        m_ipc->start(m_appId);
        return;
    }
    if (m_socket) return;
    // This attempt replaces a scheduled one, which would otherwise fire later for no purpose.
    m_reconnect.reset();

    QUrl url = m_endpoints.gateway;
    if (!m_sessionId.isEmpty() && !m_resumeUrl.isEmpty()) {
        // A resume address without a query gets "/?v=10&encoding=json" appended; one that already
        // contains a question mark is used unchanged.
        const QString text =
            m_resumeUrl.contains(u'?') ? m_resumeUrl : m_resumeUrl + QStringLiteral("/?v=10&encoding=json");
        url = QUrl(text, QUrl::StrictMode);
    }
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return;

    // Counted up before the loop starts, so the loop carries the number of its own socket and
    // older loops and timers can tell that they are out of date.
    ++m_gen;
    m_identified = false;
    net::Request request;
    request.url = url;
    request.timeoutSeconds = socketTimeout;
    request.header("Origin", m_endpoints.origin);
    m_socket = std::shared_ptr<net::WebSocket>(m_sockets.openWebSocket(request));
    // Only the resting lines are replaced. The retrying text stays through repeated attempts until
    // onReady() or a fatal close sets another.
    if (m_status == QStringLiteral("off") || m_status.startsWith(QStringLiteral("waiting")))
        setStatus(connectingText);
    receiveLoop(m_socket, m_gen);
}

// Ends both routes, whichever is in use. The status is set last, so it wins over a line that
// closing the links might have set.
void DiscordPresence::stop(const QString &status) {
    m_reconnect.reset();
    cancelFlush();
    closeSocket();
    m_ipc->stop();
    setStatus(status);
}

void DiscordPresence::onDesktopState() {
    // A late signal from the desktop link must not overwrite the status of the gateway.
    if (viaGateway()) return;
    switch (m_ipc->state()) {
    case DiscordIpc::State::Connecting:
        if (m_status == QStringLiteral("off") || m_status.startsWith(QStringLiteral("waiting")))
            setStatus(connectingText);
        break;
    case DiscordIpc::State::Ready:
        setStatus(connectedToApp);
        // The app shows nothing of an earlier link: the card goes out again.
        if (m_pending) m_dirty = true;
        if (m_dirty) scheduleFlush();
        break;
    case DiscordIpc::State::NotRunning:
        setStatus(m_ipc->closeCode()
                      ? QStringLiteral("discord closed the connection (%1)").arg(m_ipc->closeCode())
                      : appNotRunning);
        break;
    case DiscordIpc::State::Refused:
        // Like a refused token: nothing more until the settings are saved again.
        m_fatal = true;
        cancelFlush();
        setStatus(appRefusedId);
        break;
    case DiscordIpc::State::Off:
        // Whoever stopped or signed off sets the line.
        break;
    }
}

// Leaves the session id, resume address and sequence number alone, so the next connect() can
// resume. Callers that know the session is over clear them themselves.
void DiscordPresence::closeSocket() {
    m_heartbeat.reset();
    // The generation moves on before the close: closing can wake the receive loop at once, and
    // it must see a socket we let go of, not a dropped one to reconnect.
    const std::shared_ptr<net::WebSocket> socket = std::exchange(m_socket, nullptr);
    m_identified = false;
    ++m_gen;
    if (socket) socket->close(goingAway, {});
}

// The socket is taken by value: the coroutine's own shared pointer keeps it alive while receive()
// is suspended, even after m_socket has let go of it.
QCoro::Task<> DiscordPresence::receiveLoop(std::shared_ptr<net::WebSocket> socket, quint64 generation) {
    const QPointer<DiscordPresence> self(this);
    for (;;) {
        const net::WebSocketReceive received = co_await socket->receive();
        // The object may have been destroyed during the wait, so this test must come before any
        // member is touched.
        if (!self) co_return;
        if (std::holds_alternative<net::TransportError>(received)) {
            // Code 0 stands for a connection that broke without a close code; handleClose() then
            // retries and keeps the session.
            handleClose(generation, socket->peerCloseCode().value_or(0));
            co_return;
        }
        // A dropped socket's loop ends with its next message.
        if (generation != m_gen) co_return;
        const auto &message = std::get<net::WebSocketMessage>(received);
        const QByteArray bytes = std::holds_alternative<QString>(message) ? textOf(message).toUtf8()
                                                                          : std::get<QByteArray>(message);
        // A message that cannot be parsed is skipped and the loop goes on.
        if (const auto frame = discord::parseFrame(bytes)) handleFrame(generation, *frame);
    }
}

void DiscordPresence::handleFrame(quint64 generation, const discord::Frame &frame) {
    if (generation != m_gen) return;
    // Stored before the op is handled, so a heartbeat or resume sent from here carries the newest
    // number. Frames without one leave the last value in place.
    if (frame.s) m_seq = frame.s;
    switch (frame.op) {
    case 0:
        if (frame.t == QStringLiteral("READY")) {
            m_sessionId = frame.sessionId;
            m_resumeUrl = frame.resumeUrl;
            static const QStringList accepted{QStringLiteral("online"), QStringLiteral("idle"),
                                              QStringLiteral("dnd")};
            // Any other status, or none, leaves m_userStatus as it was, so later presence frames
            // send only one of these three or the value it already had.
            if (frame.userStatus && accepted.contains(*frame.userStatus)) m_userStatus = *frame.userStatus;
            onReady();
        } else if (frame.t == QStringLiteral("RESUMED")) {
            onReady();
        }
        break;
    case 1:
        // The server may ask for a beat at any time. It is answered at once and the running timer
        // is not moved.
        send(discord::heartbeatFrame(m_seq));
        break;
    case 7:
        // The session fields survive closeSocket(), so the reconnect that follows can resume.
        closeSocket();
        scheduleReconnect(reconnectAfterOp7);
        break;
    case 9:
        if (!frame.resumable) {
            m_sessionId.clear();
            m_resumeUrl.clear();
            m_seq.reset();
        }
        closeSocket();
        // The random wait of one to four seconds keeps many clients from identifying again at the
        // same moment.
        scheduleReconnect(randomBetween(1, 4));
        break;
    case 10:
        // The interval arrives in milliseconds and the clock counts seconds: 41250 becomes 41.25.
        startHeartbeat(frame.heartbeatMs ? *frame.heartbeatMs / 1000.0 : discord::defaultHeartbeatSeconds);
        // The server's hello is the cue to sign in. Resuming needs both the id and the address;
        // otherwise a new session is identified.
        if (!m_sessionId.isEmpty() && !m_resumeUrl.isEmpty())
            send(discord::resumeFrame(m_token, m_sessionId, m_seq));
        else
            send(discord::identifyFrame(m_token));
        break;
    default:
        // Acknowledgements (op 11) are not tracked: a dead link shows as a failing socket.
        break;
    }
}

void DiscordPresence::handleClose(quint64 generation, int code) {
    // A close that we started has already moved the generation on, so it ends here and causes no
    // reconnect.
    if (generation != m_gen) return;
    closeSocket();
    // Discord uses these codes for a session set up in a way it does not accept. The same request
    // would be refused again, so no reconnect is scheduled until the settings are saved.
    if (code >= 4010 && code <= 4014) {
        m_fatal = true;
        m_sessionId.clear();
        m_resumeUrl.clear();
        setStatus(QStringLiteral("discord refused the session (%1)").arg(code));
        return;
    }
    if (code == 4004) {
        m_fatal = true;
        m_sessionId.clear();
        m_resumeUrl.clear();
        setStatus(QStringLiteral("invalid token"));
        return;
    }
    // After these codes the old session cannot be continued, so the next attempt identifies
    // afresh. With other codes that reach this point the session is kept for a resume.
    if (code == 4000 || code == 4007 || code == 4009) {
        m_sessionId.clear();
        m_resumeUrl.clear();
        m_seq.reset();
    }
    setStatus(retryingText);
    // The current wait is used first and doubled afterwards: 2 seconds would be followed by 4,
    // then 8, until longestBackoff caps it.
    scheduleReconnect(m_backoff);
    m_backoff = std::min(m_backoff * 2, longestBackoff);
}

void DiscordPresence::onReady() {
    m_identified = true;
    // Reset only once the session is accepted. Doing it when the socket opens would keep the waits
    // short against a server that accepts connections and then drops them.
    m_backoff = firstBackoff;
    setStatus(QStringLiteral("connected"));
    // A new session starts without a card, so a pending activity is sent again even if it went out
    // before. The other branch covers a change with nothing pending, such as a card to be cleared.
    if (m_pending) {
        m_dirty = true;
        scheduleFlush();
    } else if (m_dirty) {
        scheduleFlush();
    }
}

void DiscordPresence::startHeartbeat(double interval) {
    // A non-positive interval would beat in a tight loop, and so would a tiny one.
    if (!(interval > 0)) interval = discord::defaultHeartbeatSeconds;
    interval = std::max(interval, shortestHeartbeat);
    const quint64 generation = m_gen;
    // The first beat comes after a random 20 to 80 percent of the interval, 8.25 to 33 seconds for
    // 41.25, so that clients connecting together do not beat together.
    m_heartbeat = m_clock.singleShot(interval * randomBetween(0.2, 0.8),
                                     [this, generation, interval] { heartbeat(generation, interval); });
}

void DiscordPresence::heartbeat(quint64 generation, double interval) {
    // A timer left over from an earlier socket must neither beat on the new one nor arm itself
    // again.
    if (generation != m_gen) return;
    send(discord::heartbeatFrame(m_seq));
    m_heartbeat =
        m_clock.singleShot(interval, [this, generation, interval] { heartbeat(generation, interval); });
}

void DiscordPresence::scheduleReconnect(double delay) {
    // There is one slot for the timer, so a new schedule takes the place of the earlier one.
    m_reconnect = m_clock.singleShot(delay, [this] {
        m_reconnect.reset();
        connect();
    });
}

void DiscordPresence::send(const QByteArray &frame) {
    // Frames are dropped without a socket, not queued. Whether the session is identified is not
    // tested, because identify, resume and heartbeat frames go out before that.
    if (!m_socket || frame.isEmpty()) return;
    // Failures are not reported: the next frame or the socket's own failure says enough.
    m_socket->sendText(QString::fromUtf8(frame));
}

// On a live session an extra heartbeat makes a dead link show itself as a socket failure. Without
// a socket, connect() runs at once and cuts the back-off wait short.
void DiscordPresence::nudge() {
    if (!canConnect()) return;
    if (!viaGateway())
        connect();
    else if (m_socket && m_identified)
        send(discord::heartbeatFrame(m_seq));
    else
        connect();
}

void DiscordPresence::suspend(bool sync) {
    if (!viaGateway()) {
        if (!m_ipc->active()) return;
        cancelFlush();
        // Marks a kept activity for sending, so the card returns with the next connection.
        m_dirty = m_pending.has_value();
        m_ipc->signOff(sync);
        if (canConnect()) setStatus(QStringLiteral("idle"));
        return;
    }
    if (!m_socket) return;
    cancelFlush();
    // Has to come before m_socket is given up, since send() writes to that member. A session that
    // is not yet identified has no card to clear.
    if (m_identified) send(discord::presenceFrame(std::nullopt, m_userStatus));
    m_dirty = m_pending.has_value();
    // Signing off ends the session for good, so the next connection must identify instead of
    // resuming.
    m_sessionId.clear();
    m_resumeUrl.clear();
    m_seq.reset();
    m_heartbeat.reset();
    m_reconnect.reset();
    std::shared_ptr<net::WebSocket> kept = std::exchange(m_socket, nullptr);
    m_identified = false;
    ++m_gen;

    if (sync) {
        // Blocks the calling thread so that the cleared presence can leave before the close; a
        // delay of 0.5 would be 500 ms.
        QThread::msleep(qRound(signOffDelay * 1000));
        kept->close(normalClosure, {});
    } else {
        // Finished entries are removed here and not in the timer's callback, where erasing the
        // entry would destroy the timer that is just running.
        std::erase_if(m_signingOff, [](const auto &entry) { return !entry.second; });
        net::WebSocket *raw = kept.get();
        // raw serves only to find the entry and is never dereferenced; the list owns the socket
        // until the callback closes it.
        auto timer = m_clock.singleShot(signOffDelay, [this, raw] {
            for (auto &[t, socket] : m_signingOff)
                if (socket.get() == raw) {
                    socket->close(normalClosure, {});
                    socket.reset();
                }
        });
        m_signingOff.emplace_back(std::move(timer), std::move(kept));
    }
    // If connecting is not allowed, for instance when switched off, the existing line says more
    // than "idle" and stays.
    if (canConnect()) setStatus(QStringLiteral("idle"));
}

void DiscordPresence::onEnteredBackground() {
    // Music playing in the background keeps its card.
    if (m_pending && m_pending->playing) return;
    // The event loop is still running here, so the delayed form is enough and the thread is not
    // blocked.
    suspend(false);
}
