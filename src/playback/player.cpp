/*
 * Plays one song at a time through AudioPlayer and mirrors it in properties that signal when they
 * change. loadTrack looks the song up in the store, resets position and play count, and swaps the
 * item; afterLoad then starts the scrobble record, artwork, publishing and hand-over. From there
 * the audio player's signals drive the state: ticks move the time, status changes set the State,
 * and the end of an item leads to next. m_item ties end notices to the loaded item, and m_seekGen
 * tells a late seek completion from the current one.
 */
#include "playback/player.h"

#include "store/appstore.h"
#include "platform/mediacontrols.h"

#include <QTemporaryDir>

#include <cmath>

namespace {

// Compares identity, not pixels: copies of one QImage share a cache key, while the same file
// decoded twice counts as a change.
bool sameImage(const QImage &a, const QImage &b) {
    return (a.isNull() && b.isNull()) || a.cacheKey() == b.cacheKey();
}

} // namespace

QVariantMap songMap(const std::optional<Song> &song) {
    if (!song) return {};
    return {
        {QStringLiteral("id"), song->id()},       {QStringLiteral("nm"), song->nm()},
        {QStringLiteral("title"), song->title()}, {QStringLiteral("author"), song->author()},
        {QStringLiteral("era"), song->era()},     {QStringLiteral("eraKey"), song->eraKey()},
        {QStringLiteral("cat"), song->cat()},     {QStringLiteral("dur"), song->dur()},
        {QStringLiteral("lyr"), song->lyr()},     {QStringLiteral("wt"), song->wt()},
    };
}

const QString Player::fallbackAlbum = QStringLiteral("Aurelin");

Player::Player(AudioPlayer &av, MediaControls *controls, Clock &clock, QObject *parent)
    : QObject(parent), m_av(av), m_controls(controls), m_clock(clock),
      m_random(QRandomGenerator::global()->generate()) {
    connect(&m_av, &AudioPlayer::periodicTime, this, &Player::periodicTick);
    connect(&m_av, &AudioPlayer::timeControlStatusChanged, this, &Player::onTimeControlChange);
    connect(&m_av, &AudioPlayer::itemDidPlayToEnd, this, &Player::onItemEnd);
    connect(&m_av, &AudioPlayer::advancedToNext, this, &Player::onAdvanced);
    // With interval 0 the timer fires once control is back in the event loop, and restarting it
    // before then still gives a single refreshHandOver.
    m_handOverTimer.setSingleShot(true);
    m_handOverTimer.setInterval(0);
    connect(&m_handOverTimer, &QTimer::timeout, this, &Player::refreshHandOver);
    for (auto signal : {&Player::queueChanged, &Player::qIndexChanged, &Player::repeatModeChanged,
                        &Player::autoplayChanged})
        connect(this, signal, this, &Player::scheduleHandOver);
    connectControls();
    // Whatever the audio player and the desktop assumed, they start from the player's level.
    m_av.setVolume(volume::heard(m_level));
    if (m_controls) m_controls->setVolume(volume::heard(m_level));
    m_sleep = std::make_unique<SleepTimer>(*this, m_clock);
}

Player::~Player() = default;

void Player::setStore(AppStore *store) {
    if (m_store == store) return;
    // The old store must go quiet first, or its changes would keep moving this player's
    // neighbours, hand-over and modes.
    if (m_store) disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // The neighbours are read from the catalog, so a refresh can rename or remove them; the
    // song handed over ahead may have gone or been downloaded meanwhile.
    if (m_store) {
        connect(m_store, &AppStore::catalogVersionChanged, this, &Player::neighboursChanged);
        connect(m_store, &AppStore::catalogVersionChanged, this, &Player::scheduleHandOver);
        connect(m_store, &AppStore::libChanged, this, &Player::scheduleHandOver);
        connect(m_store, &AppStore::settingsChanged, this, &Player::scheduleHandOver);
        // Offline, the neighbours shown are the entries on this computer, which the switch and
        // the downloads change.
        connect(m_store, &AppStore::settingsChanged, this, &Player::neighboursChanged);
        connect(m_store, &AppStore::libChanged, this, [this] {
            if (m_store && m_store->settings().offlineOnly) Q_EMIT neighboursChanged();
        });
        // The modes are the saved settings' own: after a reset they are the defaults again,
        // and every screen showing them follows.
        connect(m_store, &AppStore::appDataReset, this, [this] {
            if (!m_store) return;
            setShuffle(m_store->settings().shuffle);
            setRepeatMode(m_store->settings().repeatMode);
        });
    }
    Q_EMIT neighboursChanged();
}

QVariantMap Player::currentMap() const {
    return songMap(m_current);
}

// Asks the audio player directly, so it is finer than m_currentTime, which moves with the ticks. A
// position that is not finite falls back to that last known time, and a negative one becomes 0.
double Player::livePosition() const {
    const double t = m_av.currentTime();
    if (!std::isfinite(t)) return m_currentTime;
    return std::max(t, 0.0);
}

void Player::loadTrack(qint64 id, bool startPlaying) {
    if (!m_store) return;
    const Song *found = m_store->byId().find(id);
    if (!found) return;
    // A copy, because the setters below emit signals, and a handler that changes the catalog could
    // leave the pointer dangling.
    const Song song = *found;

    setCurrent(song);
    m_counted = false;
    m_countFrom = 0;
    setCurrentTime(0);
    // The catalog's length stands in until periodicTick reads a finite one from the item.
    setDuration(double(song.dur()));
    setState(State::Loading);

    std::optional<QUrl> url = m_store->localFileURL(song);
    if (!url) url = m_store->api().audioURL(song);
    if (!url) {
        showUnplayable();
        return;
    }

    m_item = m_av.replaceCurrentItem(*url);
    m_handOver.reset(); // the audio player dropped it with the old item
    if (startPlaying) m_av.play();
    afterLoad(song);
}

// Expects the song's item to be in place already. The scrobble record is replaced rather than
// updated, with its start cut to whole seconds, so a clock of 1000.7 is kept as 1000.
void Player::afterLoad(const Song &song) {
    const double now = m_clock.now();
    setClockStamp(now);
    m_scrob = Scrob{song.id(), qint64(std::trunc(now)), 0, std::nullopt, false, false};
    schedulePresence(true);
    loadArtwork(song);
    publishNowPlaying();
    scheduleHandOver();
}

void Player::showUnplayable() {
    // The previous item falls silent, and what it still reports is not the shown song's.
    if (m_item != 0) m_av.pause();
    m_item = 0;
    if (m_handOver) m_av.setNextItem(std::nullopt);
    m_handOver.reset();
    m_scrob.reset();
    m_seekGuard.reset();
    // A seek still under way now holds an older number, so its completion returns without touching
    // the state.
    ++m_seekGen;
    setIsSeeking(false);
    setState(State::Idle);
    ++m_artGen;
    setArtwork(QImage());
    setBackdrop(QImage());
    setAccent(defaultAccent);
    m_artUrl.clear();
    schedulePresence(true);
    // m_current is still set, so publishNowPlaying would announce this song; the record is cleared
    // directly, and refreshNowPlayingProgress does not recreate it.
    if (m_controls) m_controls->setNowPlaying(std::nullopt);
    if (m_store) m_store->showToast(QStringLiteral("can't play this track"), QStringLiteral("err"));
}

void Player::periodicTick(double seconds) {
    if (!hasItem()) return;
    double t = std::isfinite(seconds) ? seconds : 0;
    t = std::max(t, 0.0);

    // seek has put its target in m_currentTime, so ticks from the old position are held off until
    // one lands close to it. After a jump from 10 to 90 a tick at 10.5 is 79.5 away, one at 90.1
    // only 0.1.
    if (m_isSeeking && std::abs(t - m_currentTime) < seekSettleDistance) setIsSeeking(false);
    if (!m_isSeeking) setCurrentTime(t);

    if (m_av.currentItem() != 0) {
        const double d = m_av.itemDuration();
        if (std::isfinite(d)) setDuration(d);
    }

    // m_counted allows one play until it is reset, as loadTrack does. The distance must exceed
    // countAfterSeconds; reaching it exactly is not enough.
    if (!m_counted && m_currentTime - m_countFrom > countAfterSeconds && m_current) {
        m_counted = true;
        if (m_store) m_store->recordPlay(*m_current);
    }

    if (!m_isSeeking) scrobbleTick(m_currentTime);

    ++m_syncTick;
    if (m_syncTick % stampEveryTicks == 0) setClockStamp(m_clock.now());
    refreshNowPlayingProgress();
}

void Player::onTimeControlChange(AudioPlayer::TimeControlStatus status) {
    // A pause reported late, after showUnplayable has dropped the item, stops here and cannot turn
    // Idle into Paused.
    if (!m_current || !hasItem()) return;
    switch (status) {
    case AudioPlayer::TimeControlStatus::Paused:
        setState(State::Paused);
        break;
    case AudioPlayer::TimeControlStatus::WaitingToPlay:
        setState(State::Loading);
        break;
    case AudioPlayer::TimeControlStatus::Playing:
        setState(State::Playing);
        break;
    }
    setClockStamp(m_clock.now());
    refreshNowPlayingProgress();
    if (status == AudioPlayer::TimeControlStatus::Playing) announceNowPlaying();
    if (status != AudioPlayer::TimeControlStatus::WaitingToPlay) schedulePresence(false);
}

// Both ids are needed: after showUnplayable m_item is 0 while the audio player may still hold the
// old item, and its end must not move the queue.
void Player::onItemEnd(AudioPlayer::ItemId item) {
    // A notice for an item that was replaced meanwhile must not skip the new one.
    if (item == 0 || item != m_av.currentItem() || item != m_item) return;
    next(true);
}

void Player::seek(double seconds) {
    // A duration of 0 sets no upper limit. With 200 seconds, a request for 250 becomes 200 and one
    // for -5 becomes 0.
    double target = m_duration > 0 ? std::min(seconds, m_duration) : seconds;
    target = std::max(target, 0.0);
    // Checked after clamping: infinity is brought down to a known duration and passes, while NaN
    // survives both steps and is refused here.
    if (!std::isfinite(target) || !hasItem()) return;

    setIsSeeking(true);
    setCurrentTime(target);
    // The base moves down only: from 30, a seek to 12 gives 12 and a seek to 50 leaves 30.
    m_countFrom = std::min(m_countFrom, target);
    setClockStamp(m_clock.now());
    const qint64 g = ++m_seekGen;

    QPointer<Player> self(this);
    m_av.seek(target, [self, g] {
        // Of two quick seeks the first completion finds a newer number and returns, leaving
        // isSeeking to the second. self covers a completion that arrives after the player is gone.
        if (!self || self->m_seekGen != g) return;
        self->setIsSeeking(false);
        self->setClockStamp(self->m_clock.now());
        self->refreshNowPlayingProgress();
        self->schedulePresence(false);
    });
    // A completion that never arrives must not freeze the position display.
    m_seekGuard = m_clock.singleShot(seekGuardSeconds, [this, g] {
        if (m_seekGen != g || !m_isSeeking) return;
        setIsSeeking(false);
        setClockStamp(m_clock.now());
    });
}

void Player::togglePlayPause() {
    if (!m_current || !hasItem()) return;
    if (m_av.timeControlStatus() == AudioPlayer::TimeControlStatus::Playing)
        m_av.pause();
    else
        m_av.play();
}

void Player::play() {
    if (!hasItem()) return;
    m_av.play();
}

void Player::pause() {
    m_av.pause();
}

// Property writes: each notifies only when the value changes.

void Player::setCurrent(const Song &song) {
    if (m_current && m_current->sameFields(song)) return;
    m_current = song;
    Q_EMIT currentChanged();
}

void Player::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    Q_EMIT stateChanged();
}

void Player::setCurrentTime(double seconds) {
    if (m_currentTime == seconds) return;
    m_currentTime = seconds;
    Q_EMIT currentTimeChanged();
}

void Player::setDuration(double seconds) {
    if (m_duration == seconds) return;
    m_duration = seconds;
    Q_EMIT durationChanged();
}

void Player::setQueue(const QList<qint64> &queue) {
    if (m_queue == queue) return;
    m_queue = queue;
    Q_EMIT queueChanged();
    Q_EMIT neighboursChanged();
}

void Player::setQIndex(int index) {
    if (m_qIndex == index) return;
    m_qIndex = index;
    Q_EMIT qIndexChanged();
    Q_EMIT neighboursChanged();
}

void Player::setQueueState(const QList<qint64> &queue, int index) {
    // Both change before anyone hears of either, so no observer sees an index past the list.
    const bool queueDiffers = m_queue != queue;
    const bool indexDiffers = m_qIndex != index;
    // Both comparisons are done by now; after these assignments they would find no difference.
    m_queue = queue;
    m_qIndex = index;
    if (queueDiffers) Q_EMIT queueChanged();
    if (indexDiffers) Q_EMIT qIndexChanged();
    if (queueDiffers || indexDiffers) Q_EMIT neighboursChanged();
}

void Player::setQueueSource(const QList<qint64> &source) {
    if (m_queueSource == source) return;
    m_queueSource = source;
    Q_EMIT queueSourceChanged();
}

void Player::setQAt(int at) {
    if (m_qAt == at) return;
    m_qAt = at;
    Q_EMIT qAtChanged();
}

void Player::setCtxLabel(const QString &label) {
    if (m_ctxLabel == label) return;
    m_ctxLabel = label;
    Q_EMIT ctxLabelChanged();
}

// Sets the flag and tells the desktop, but leaves the queue's order alone, so no neighboursChanged
// follows.
void Player::setShuffleFlag(bool on) {
    if (m_shuffle == on) return;
    m_shuffle = on;
    if (m_controls) m_controls->setModes(m_shuffle, m_repeatMode);
    Q_EMIT shuffleChanged();
}

// The mode is stored unchecked. neighboursChanged goes out as well, so that prevSongMap and
// nextSongMap are read again under the new mode.
void Player::setRepeatMode(const QString &mode) {
    if (m_repeatMode == mode) return;
    m_repeatMode = mode;
    if (m_controls) m_controls->setModes(m_shuffle, m_repeatMode);
    Q_EMIT repeatModeChanged();
    Q_EMIT neighboursChanged();
}

void Player::setAutoplay(bool on) {
    if (m_autoplay == on) return;
    m_autoplay = on;
    Q_EMIT autoplayChanged();
}

void Player::setAccent(const Accent &accent) {
    if (m_accent == accent) return;
    m_accent = accent;
    Q_EMIT accentChanged();
}

void Player::setArtwork(const QImage &image) {
    if (sameImage(m_artwork, image)) return;
    m_artwork = image;
    Q_EMIT artworkChanged();
}

void Player::setBackdrop(const QImage &image) {
    if (sameImage(m_backdrop, image)) return;
    m_backdrop = image;
    Q_EMIT backdropChanged();
}

void Player::setIsSeeking(bool seeking) {
    if (m_isSeeking == seeking) return;
    m_isSeeking = seeking;
    Q_EMIT isSeekingChanged();
}

void Player::setClockStamp(double stamp) {
    if (m_clockStamp == stamp) return;
    m_clockStamp = stamp;
    Q_EMIT clockStampChanged();
}

// Without a song before this one the map is empty, as songMap gives for nothing.
QVariantMap Player::prevSongMap() const {
    return songMap(prevSong());
}

QVariantMap Player::nextSongMap() const {
    return songMap(nextSong());
}
