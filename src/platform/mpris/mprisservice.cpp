/*
 * Holds the published state and translates between the player and the desktop in both directions.
 * The publish methods compare new state with old, store it and send one PropertiesChanged signal
 * with just the differences. Writes and method calls from the bus store nothing: they emit
 * commands on the MediaControls object, and the state changes when the player publishes again.
 * Position is not stored as it advances but worked out from the last record and the clock, which
 * is also how publish tells a jump from normal playback.
 */
#include "platform/mpris/mprisservice.h"

#include "platform/clock.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A new record whose elapsed time is further than this from where the old one would have
// run to was a jump, not drift between ticks.
constexpr double kSeekThreshold = 1.0;

// Rounds to the nearest microsecond, so 1.5 becomes 1500000. NaN and infinity become 0, as
// rounding them to an integer has no defined result.
qlonglong microseconds(double seconds) {
    return std::isfinite(seconds) ? qlonglong(std::llround(seconds * 1e6)) : 0;
}

} // namespace

MprisService::MprisService(MediaControls *controls, Clock &clock)
    : QObject(controls), m_controls(controls), m_clock(clock) {}

// Adding one before negating keeps the most negative id from overflowing: -1 becomes n0 and -5
// becomes n4. Each id thus has its own path, which SetPosition relies on.
QDBusObjectPath MprisService::trackPath(qint64 songId) {
    // Path elements allow only [A-Za-z0-9_], so a negative id gets a letter instead of a sign.
    const QString element = songId < 0 ? QStringLiteral("n%1").arg(-(songId + 1)) : QString::number(songId);
    return QDBusObjectPath(QStringLiteral("/org/aurelin/track/") + element);
}

QString MprisService::playbackStatus() const {
    if (!m_record) return QStringLiteral("Stopped");
    return m_record->rate > 0 ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

// The artist is sent as a list because MPRIS defines that field as one. Length and artwork are
// left out when unknown rather than sent as zero or empty.
QVariantMap MprisService::metadata() const {
    if (!m_record) return {};
    const NowPlayingInfo &r = *m_record;
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(r.songId)));
    map.insert(QStringLiteral("xesam:title"), r.title);
    map.insert(QStringLiteral("xesam:artist"), QStringList{r.artist});
    map.insert(QStringLiteral("xesam:album"), r.album);
    if (r.duration > 0) map.insert(QStringLiteral("mpris:length"), microseconds(r.duration));
    if (!r.artUrl.isEmpty()) map.insert(QStringLiteral("mpris:artUrl"), r.artUrl.toString());
    return map;
}

// Runs the record forward from when it was set: elapsed 10 at rate 1, set 3.5 seconds ago, gives
// 13.5. A paused record has rate 0 and stays put. A clock that steps back counts as no time
// passed, and a known duration caps the result.
double MprisService::positionSeconds() const {
    if (!m_record) return 0;
    const double since = std::max(0.0, m_clock.now() - m_recordSetAt);
    double at = std::max(0.0, m_record->elapsed + m_record->rate * since);
    if (m_record->duration > 0) at = std::min(at, m_record->duration);
    return at;
}

qlonglong MprisService::position() const {
    return microseconds(positionSeconds());
}

namespace {

// What the metadata shows of a record. Ticks change none of it, so comparing this spares
// building the whole map four times a second.
auto shownOf(const std::optional<NowPlayingInfo> &r) {
    using Shown = std::tuple<qint64, QString, QString, QString, qlonglong, QUrl>;
    // Elapsed time and rate are left out on purpose. A field added to metadata() must be added
    // here as well, or a change to it will not be announced.
    return r ? std::optional<Shown>(Shown{r->songId, r->title, r->artist, r->album,
                                          r->duration > 0 ? microseconds(r->duration) : 0, r->artUrl})
             : std::nullopt;
}

} // namespace

const QString MprisService::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

void MprisService::publish(const std::optional<NowPlayingInfo> &info) {
    // Everything up to the expected position has to be read before m_record is replaced, since
    // these helpers all work on the current record.
    const bool metadataChanged = shownOf(m_record) != shownOf(info);
    const QString oldStatus = playbackStatus();
    const bool oldCanSeek = canSeek();
    const bool sameTrack = m_record && info && m_record->songId == info->songId;
    const double expected = positionSeconds();

    m_record = info;
    m_recordSetAt = m_clock.now();

    QVariantMap changed;
    if (metadataChanged) changed.insert(QStringLiteral("Metadata"), metadata());
    if (const QString now = playbackStatus(); now != oldStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), now);
    if (const bool now = canSeek(); now != oldCanSeek) changed.insert(QStringLiteral("CanSeek"), now);
    sendChanged(changed);
    // If the old record would now be at 15 seconds, a new elapsed of 15.3 passes silently and 40
    // emits Seeked. A different song is not a seek; its new metadata announces it.
    if (sameTrack && std::abs(info->elapsed - expected) > kSeekThreshold) Q_EMIT Seeked(position());
}

void MprisService::publishVolume(double level) {
    // An unchanged level sends nothing, so publishing the same level again causes no bus traffic.
    if (level == m_volume) return;
    m_volume = level;
    sendChanged({{QStringLiteral("Volume"), level}});
}

void MprisService::setVolume(double level) {
    Q_EMIT m_controls->changeVolumeCommand(level);
}

void MprisService::publishModes(bool shuffle, const QString &repeatMode) {
    QVariantMap changed;
    if (shuffle != m_shuffle) changed.insert(QStringLiteral("Shuffle"), shuffle);
    // Taken before m_repeatMode is overwritten. Comparing the translated status rather than the
    // mode means two modes that both read as "None" send no change.
    const QString loopWas = loopStatus();
    m_shuffle = shuffle;
    m_repeatMode = repeatMode;
    if (const QString loop = loopStatus(); loop != loopWas) changed.insert(QStringLiteral("LoopStatus"), loop);
    sendChanged(changed);
}

void MprisService::setShuffle(bool on) {
    Q_EMIT m_controls->changeShuffleCommand(on);
}

QString MprisService::loopStatus() const {
    if (m_repeatMode == QLatin1String("one")) return QStringLiteral("Track");
    if (m_repeatMode == QLatin1String("all")) return QStringLiteral("Playlist");
    return QStringLiteral("None");
}

void MprisService::setLoopStatus(const QString &status) {
    if (status == QLatin1String("None")) Q_EMIT m_controls->changeRepeatModeCommand(QStringLiteral("off"));
    else if (status == QLatin1String("Track")) Q_EMIT m_controls->changeRepeatModeCommand(QStringLiteral("one"));
    else if (status == QLatin1String("Playlist")) Q_EMIT m_controls->changeRepeatModeCommand(QStringLiteral("all"));
}

void MprisService::sendChanged(const QVariantMap &changed) {
    // Without a connection the state is still stored by the callers; only the signal is dropped.
    if (changed.isEmpty() || !m_bus) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The empty list is the set of properties invalidated without a value; here each changed
    // property carries its new value.
    signal << kPlayerInterface << changed << QStringList();
    m_bus->send(signal);
}

void MprisService::Raise() {
    Q_EMIT raiseRequested();
}

void MprisService::Next() {
    Q_EMIT m_controls->nextTrackCommand();
}

void MprisService::Previous() {
    Q_EMIT m_controls->previousTrackCommand();
}

void MprisService::Pause() {
    Q_EMIT m_controls->pauseCommand();
}

void MprisService::PlayPause() {
    Q_EMIT m_controls->togglePlayPauseCommand();
}

// The player has no stopped state of its own: stopping pauses and goes back to the start,
// keeping the queue.
void MprisService::Stop() {
    Q_EMIT m_controls->pauseCommand();
    // Without a known duration there is no seeking, so stopping then only pauses.
    if (canSeek()) Q_EMIT m_controls->changePlaybackPositionCommand(0);
}

void MprisService::Play() {
    Q_EMIT m_controls->playCommand();
}

// As desktop players do: nothing without a length to seek in, and past the end is the next track.
void MprisService::Seek(qlonglong offset) {
    // This check also guarantees that a record exists, which the use of m_record below depends on.
    if (!canSeek()) return;
    // The offset is relative and in microseconds. At 170 of 180 seconds, 15000000 aims for 185 and
    // skips to the next track, while -200000000 is held at 0.
    const double target = positionSeconds() + double(offset) / 1e6;
    if (target > m_record->duration) {
        Q_EMIT m_controls->nextTrackCommand();
        return;
    }
    Q_EMIT m_controls->changePlaybackPositionCommand(std::max(0.0, target));
}

// A position past the track's length is ignored, as desktop players do.
void MprisService::SetPosition(const QDBusObjectPath &trackId, qlonglong position) {
    // The track id guards against a request meant for a song that has since been replaced.
    // canSeek() comes first because m_record is read right after it.
    if (!canSeek() || position < 0 || trackId != trackPath(m_record->songId)) return;
    // Compared in microseconds, the unit clients receive in mpris:length, so a position exactly at
    // the published length is accepted.
    if (position > microseconds(m_record->duration)) return;
    Q_EMIT m_controls->changePlaybackPositionCommand(double(position) / 1e6);
}
