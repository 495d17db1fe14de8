#include "store/appstore.h"
#include "catalog/categories.h"
#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "integrations/discord/discordpresence.h"
#include "integrations/lastfm/lastfmclient.h"
#include "platform/applifecycle.h"
#include "playback/player.h"

#include <cmath>

// What the player reports of the listening: Last.fm's now-playing notice and scrobble, and the
// Discord listening card. Whether a client is switched on or signed in is its own business;
// the player calls it in every case.

namespace {

constexpr double immediatePresenceDelay = 0.04;
constexpr double presenceDebounce = 0.5;
constexpr double longestCountedStep = 2;
constexpr double shortestScrobbled = 30;
constexpr double scrobbleAfterHeard = 240;

double lengthOf(double duration, const Song &song) {
    return duration > 0 ? duration : double(song.dur());
}

std::optional<QUrl> eraCoverURL(const Song &song) {
    const auto era = coverEra(song);
    if (!era) return std::nullopt;
    const auto &table = VaultProfile::active().eraCoverURLs;
    const auto it = table.constFind(*era);
    if (it == table.cend()) return std::nullopt;
    const QUrl url(*it, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace

void Player::setLifecycle(AppLifecycle *lifecycle) {
    m_lifecycle = lifecycle;
}

void Player::announceNowPlaying() {
    if (!m_scrob || m_scrob->np || !m_current || m_current->id() != m_scrob->id) return;
    // Marked before sending, so a client that is off or signed out still costs this load its
    // notice; switching Last.fm on mid-song sends nothing for that song.
    m_scrob->np = true;
    if (!m_store || !m_store->lastfm()) return;
    m_store->lastfm()->updateNowPlaying(*m_current, int(lengthOf(m_duration, *m_current)));
}

void Player::scrobbleTick(double t) {
    if (!m_scrob || m_scrob->done || !m_current || m_current->id() != m_scrob->id) return;
    Scrob &s = *m_scrob;

    // Only small forward steps are listening; seeks, stalls and backward moves are not.
    if (s.lastT) {
        const double step = t - *s.lastT;
        if (step > 0 && step < longestCountedStep) s.played += step;
    }
    s.lastT = t;

    const double d = lengthOf(m_duration, *m_current);
    if (d > shortestScrobbled && (s.played >= scrobbleAfterHeard || s.played >= d * 0.5)) {
        // Set whatever the outcome: one load is submitted once and a failure is not retried.
        s.done = true;
        if (m_store && m_store->lastfm()) {
            const QString name = m_current->nm();
            QPointer<Player> self(this);
            QPointer<AppStore> store(m_store);
            m_store->lastfm()->scrobble(*m_current, s.started, int(d), [self, store, name](bool ok) {
                if (!ok || !self || !store) return;
                store->showToast(QStringLiteral("scrobbled \"") + name + QLatin1Char('"'),
                                 QStringLiteral("ok"));
            });
        }
    }
}

void Player::schedulePresence(bool immediate) {
    // Replacing the handle cancels the earlier publication: a burst of changes publishes once.
    m_presTask.reset();
    m_presTask = m_clock.singleShot(immediate ? immediatePresenceDelay : presenceDebounce,
                                    [self = QPointer<Player>(this)] {
                                        if (self) self->publishPresence();
                                    });
}

void Player::publishPresence() {
    DiscordPresence *discord = m_store ? m_store->discord() : nullptr;

    if (!m_current || m_state == State::Idle) {
        if (discord) discord->setActivity(std::nullopt);
        return;
    }
    if (m_state == State::Paused && m_lifecycle && m_lifecycle->inBackground()) {
        if (discord) discord->suspend(false);
        return;
    }

    const Song &song = *m_current;
    DiscordActivity activity;
    activity.image = eraCoverURL(song);
    if (!activity.image && m_store) activity.image = m_store->api().imageProxyURL(song, 1080);
    activity.title = song.nm();
    activity.artist = song.author().isEmpty() ? VaultProfile::active().defaultArtist : song.author();
    activity.album = !song.era().isEmpty() ? song.era() : catFor(song.cat()).name;
    activity.pos = livePosition();
    activity.dur = lengthOf(m_duration, song);
    activity.playing = m_state == State::Playing || m_state == State::Loading;
    if (discord) discord->setActivity(activity);
}
