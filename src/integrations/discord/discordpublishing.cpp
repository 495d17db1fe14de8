// The publishing half of DiscordPresence: the newest activity goes out at most every 1.2 s,
// on the gateway with its artwork uploaded once per URL, to the desktop app with the artwork's
// address as it is.

#include "integrations/discord/discordpresence.h"

#include "platform/net/http.h"

#include <QPointer>
#include <algorithm>

namespace {

// Where a playing card stands now: it moved on since it was made, however long it waited for
// a link (an outage, the reconnect delay, the update spacing) or for its artwork.
DiscordActivity livened(DiscordActivity activity, double madeAt, double now) {
    if (!activity.playing) return activity;
    activity.pos = std::max(activity.pos, 0.0) + std::max(now - madeAt, 0.0);
    if (activity.dur > 0) activity.pos = std::min(activity.pos, activity.dur);
    return activity;
}

} // namespace

void DiscordPresence::setActivity(const std::optional<DiscordActivity> &activity) {
    m_pending = activity;
    m_pendingAt = m_clock.now();
    m_dirty = true;
    if (!canConnect()) return;
    connect();
    scheduleFlush();
}

void DiscordPresence::scheduleFlush() {
    // A waiting or running flush picks up the newest activity, or schedules its follower.
    if (m_flushing) return;
    m_flushing = true;
    const quint64 generation = ++m_flushGen;
    const double delay = std::max(0.0, updateSpacing - (m_clock.now() - m_lastSent));
    m_flushTimer = m_clock.singleShot(delay, [this, generation] { runFlush(generation); });
}

void DiscordPresence::cancelFlush() {
    m_flushTimer.reset();
    m_flushing = false;
    ++m_flushGen;
}

QCoro::Task<> DiscordPresence::runFlush(quint64 flushGeneration) {
    const QPointer<DiscordPresence> self(this);
    co_await flush();
    if (!self || flushGeneration != m_flushGen) co_return;
    m_flushing = false;
    if (m_dirty && linked()) scheduleFlush();
}

QCoro::Task<> DiscordPresence::flush() {
    if (!linked() || !m_dirty || !m_enabled || m_fatal) co_return;
    m_dirty = false;
    const bool gateway = viaGateway();
    std::optional<discord::ActivityObject> activity;
    if (m_pending) {
        const QPointer<DiscordPresence> self(this);
        const quint64 flushGeneration = m_flushGen;
        auto building = buildActivity(*m_pending, m_pendingAt);
        activity = co_await building;
        // Signed off or stopped while the artwork was uploading, or the session dropped: READY
        // on the next one sends the pending card again.
        if (!self || flushGeneration != m_flushGen || gateway != viaGateway() || !linked()) co_return;
    }
    m_lastSent = m_clock.now();
    if (gateway)
        send(discord::presenceFrame(activity, m_userStatus));
    else
        m_ipc->setActivity(activity);
}

QCoro::Task<discord::ActivityObject> DiscordPresence::buildActivity(DiscordActivity activity, double madeAt) {
    const QPointer<DiscordPresence> self(this);
    const QString appId = m_appId;
    // The desktop app fetches the picture itself; the upload would need the token.
    if (!viaGateway()) {
        const double now = m_clock.now();
        co_return discord::activityObject(livened(activity, madeAt, now), appId,
                                          discord::artworkLink(activity.image), now);
    }
    std::optional<QString> assetKey;
    if (discord::isSnowflake(appId) && activity.image) {
        auto uploading = externalAsset(*activity.image);
        assetKey = co_await uploading;
        if (!self) co_return discord::ActivityObject{};
    }
    const double now = m_clock.now();
    co_return discord::activityObject(livened(activity, madeAt, now), appId, assetKey, now);
}

QCoro::Task<std::optional<QString>> DiscordPresence::externalAsset(QUrl url) {
    const QString key = url.toString(QUrl::FullyEncoded);
    if (const auto cached = m_assets.constFind(key); cached != m_assets.cend()) {
        if (cached->isEmpty()) co_return std::nullopt;
        co_return *cached;
    }

    const QPointer<DiscordPresence> self(this);
    const quint64 assetsGeneration = m_assetsGen;
    QUrl endpoint = m_endpoints.api;
    endpoint.setPath(QStringLiteral("/api/v10/applications/%1/external-assets").arg(m_appId));
    std::optional<QString> assetKey;
    if (endpoint.isValid() && !endpoint.scheme().isEmpty() && !endpoint.host().isEmpty()) {
        net::Request request;
        request.url = endpoint;
        request.method = QByteArrayLiteral("POST");
        request.header("Authorization", m_token.toUtf8());
        request.header("Content-Type", "application/json");
        request.body = discord::assetRequestBody(key);
        request.timeoutSeconds = assetTimeout;
        const net::Result result = co_await m_http.send(std::move(request));
        if (!self) co_return std::nullopt;
        if (const auto *response = std::get_if<net::Response>(&result))
            assetKey = discord::assetKeyFrom(response->http ? response->status : 0, response->body);
    }
    // An answer for a token or application id that has since changed is not kept.
    if (assetsGeneration == m_assetsGen) m_assets.insert(key, assetKey.value_or(QString()));
    co_return assetKey;
}
