#include "mpvaudioplayer.h"

#include "mpvlibrary.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>

#include <mpv/client.h>

namespace {

enum Property : quint64 {
    CoreIdle = 1,
    PausedForCache,
    Seeking,
    TimePos,
    Duration,
    EofReached,
};

// Only reached once an engine exists, which the library made: it is open.
const MpvLibrary &mpv() {
    return *MpvLibrary::get();
}

bool flagValue(const void *data, int format, bool fallback) {
    return format == MPV_FORMAT_FLAG ? *static_cast<const int *>(data) != 0 : fallback;
}

} // namespace

MpvAudioPlayer::MpvAudioPlayer(const QString &audioOutput, QObject *parent)
    : MpvAudioPlayer(audioOutput, {}, parent) {}

MpvAudioPlayer::MpvAudioPlayer(const QString &audioOutput, const QList<QPair<QByteArray, QByteArray>> &extra,
                               QObject *parent)
    : AudioPlayer(parent) {
    m_ticker.setInterval(int(periodicInterval * 1000));
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, [this] { Q_EMIT periodicTime(currentTime()); });
    m_switchTimer.setSingleShot(true);
    m_switchTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_switchTimer, &QTimer::timeout, this, &MpvAudioPlayer::announceSwitch);

    // mpv refuses to start under a locale that writes decimal commas.
    std::setlocale(LC_NUMERIC, "C");
    m_output = audioOutput.toUtf8();
    m_extra = extra;
    connect(&m_startWatcher, &QFutureWatcherBase::finished, this, [this] { adoptEngine(); });
}

void MpvAudioPlayer::prepare() {
    if (m_started) return;
    m_started = true;
    m_start = QtConcurrent::run([output = m_output, extra = m_extra] { return startEngine(output, extra); });
    m_startWatcher.setFuture(m_start);
}

mpv_handle *MpvAudioPlayer::startEngine(const QByteArray &output, const QList<QPair<QByteArray, QByteArray>> &extra) {
    const MpvLibrary *library = MpvLibrary::get();
    if (!library) return nullptr;
    mpv_handle *handle = library->create();
    if (!handle) return nullptr;

    const std::pair<const char *, const char *> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"msg-level", "all=no"},
        {"vid", "no"},
        {"audio-display", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        // The item stays loaded at its end, as the engine seeks back for a repeat; mpv must
        // not pause by itself there, since pausing is the engine's word alone.
        {"keep-open", "yes"},
        {"keep-open-pause", "no"},
        {"hr-seek", "yes"},
        // The next song is handed over ahead and joins the last sample of this one; its file
        // is opened while this one still plays.
        {"gapless-audio", "yes"},
        {"prefetch-playlist", "yes"},
        // Built-in scripts would cost start-up time, and the stream helper would try to run an
        // outside program for every address that fails to open.
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"resume-playback", "no"},
        {"audio-file-auto", "no"},
        {"sub-auto", "no"},
        {"cover-art-auto", "no"},
        // Without a sound device the player still keeps time instead of failing every item.
        {"audio-fallback-to-null", "yes"},
        {"audio-client-name", "aurelin"},
        {"network-timeout", "15"},
        // Headers say all there is to know about a track; probing deeper only delays the start
        // (measured: about a fifth off the time to the first sound, file and stream alike).
        {"demuxer-lavf-analyzeduration", "0.1"},
        {"demuxer-lavf-probesize", "8192"},
    };
    for (const auto &[name, value] : options)
        library->set_option_string(handle, name, value); // an option this mpv lacks is no reason to stop
    if (!output.isEmpty()) library->set_option_string(handle, "ao", output.constData());
    for (const auto &[name, value] : extra)
        library->set_option_string(handle, name.constData(), value.constData());

    if (library->initialize(handle) < 0) {
        library->terminate_destroy(handle);
        return nullptr;
    }
    library->observe_property(handle, CoreIdle, "core-idle", MPV_FORMAT_FLAG);
    library->observe_property(handle, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    library->observe_property(handle, Seeking, "seeking", MPV_FORMAT_FLAG);
    library->observe_property(handle, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    library->observe_property(handle, Duration, "duration", MPV_FORMAT_DOUBLE);
    library->observe_property(handle, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    return handle;
}

void MpvAudioPlayer::adoptEngine() const {
    if (m_adopted) return;
    m_adopted = true;
    if (!m_started) {
        // Needed before anyone prepared it: started here and now.
        m_started = true;
        m_mpv = startEngine(m_output, m_extra);
    } else {
        m_mpv = m_start.result();
    }
    if (!m_mpv) return;
    auto *self = const_cast<MpvAudioPlayer *>(this);
    // The level set while the engine started; nothing has played yet.
    self->sendVolume();
    mpv().set_wakeup_callback(m_mpv, &MpvAudioPlayer::wakeup, self);
    // What the engine said while it started waits in its queue.
    wakeup(self);
}

mpv_handle *MpvAudioPlayer::engine() {
    adoptEngine();
    return m_mpv;
}

bool MpvAudioPlayer::isValid() const {
    adoptEngine();
    return m_mpv != nullptr;
}

MpvAudioPlayer::~MpvAudioPlayer() {
    if (!m_started) return; // never needed, never made
    adoptEngine();
    if (!m_mpv) return;
    // Once this returns mpv calls nothing of ours; a drain already posted dies with the object.
    mpv().set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_handle *handle = m_mpv;
    m_mpv = nullptr;
    mpv().terminate_destroy(handle);
}

// Runs on any of mpv's threads: posts one drain at a time and touches nothing else.
void MpvAudioPlayer::wakeup(void *self) {
    auto *player = static_cast<MpvAudioPlayer *>(self);
    if (!player->m_wakePosted.exchange(true))
        QMetaObject::invokeMethod(
            player, [player] { player->drain(); }, Qt::QueuedConnection);
}

void MpvAudioPlayer::drain() {
    m_wakePosted.store(false);
    // A slot that spins an event loop must not pull events from under the running loop.
    if (m_draining) return;
    m_draining = true;
    QPointer<MpvAudioPlayer> self(this);
    while (self && m_mpv) {
        const mpv_event *event = mpv().wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
    if (self) m_draining = false;
}

void MpvAudioPlayer::handle(const mpv_event &event) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        onPropertyChange(event.reply_userdata, property->data, property->format);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        onCommandReply(event.reply_userdata, event.error,
                       &static_cast<const mpv_event_command *>(event.data)->result);
        break;
    case MPV_EVENT_START_FILE: {
        const qint64 entry = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        m_runningEntry = entry;
        m_loadedEntry = 0;
        if (m_next != 0 && entry != 0 && entry != m_currentEntry && (entry == m_nextEntry || m_handingOver)) {
            // The audio goes on from the buffer: no new start is waited for.
            takeOver(entry);
            return;
        }
        m_restarted = false;
        updateStatus();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        m_loadedEntry = m_runningEntry;
        if (currentIsLoaded()) {
            refreshDuration();
            issueHeldSeek();
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART: {
        m_restarted = true;
        if (!currentIsRunning()) break;
        refreshTime();
        const QPointer<MpvAudioPlayer> self(this);
        const bool jumped = settleSeeks([](const Seek &s) { return s.accepted; });
        if (!self) return;
        updateStatus();
        if (jumped) Q_EMIT periodicTime(currentTime());
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const qint64 entry = end->playlist_entry_id;
        if (entry == m_runningEntry) {
            m_runningEntry = 0;
            m_loadedEntry = 0;
            m_restarted = false;
        }
        const bool current = entry != 0 && entry == m_currentEntry;
        if (entry != 0 && entry == m_nextEntry && end->reason != MPV_END_FILE_REASON_EOF) {
            // The item handed over could not be opened: the one before simply ended.
            m_next = 0;
            m_nextEntry = 0;
            if (m_handingOver) {
                m_handingOver = false;
                reachedEnd();
            }
        } else if (current && end->reason == MPV_END_FILE_REASON_EOF && m_next != 0) {
            // mpv goes on to the entry handed over; it reports the end of nothing.
            m_handingOver = true;
        } else if (current && end->reason == MPV_END_FILE_REASON_EOF) {
            reachedEnd();
        } else if (current) {
            // The item failed or was stopped: its seeks have settled where they are.
            const QPointer<MpvAudioPlayer> self(this);
            settleSeeks([](const Seek &) { return true; });
            if (!self) return;
            updateStatus();
        }
        break;
    }
    default:
        break;
    }
}

void MpvAudioPlayer::onPropertyChange(quint64 id, const void *data, int format) {
    switch (id) {
    case CoreIdle:
        m_coreIdle = flagValue(data, format, true);
        break;
    case PausedForCache:
        m_pausedForCache = flagValue(data, format, false);
        break;
    case Seeking:
        m_seeking = flagValue(data, format, false);
        break;
    case TimePos:
        // Values read between two items may still be the last item's.
        if (currentIsRunning()) {
            m_timePos = format == MPV_FORMAT_DOUBLE ? *static_cast<const double *>(data) : unknown;
            m_timePosClock.start();
        }
        return;
    case Duration:
        if (currentIsRunning())
            m_duration = format == MPV_FORMAT_DOUBLE ? *static_cast<const double *>(data) : unknown;
        return;
    case EofReached: {
        const bool eof = flagValue(data, format, false);
        m_eof = eof;
        if (!eof) m_endReported = false;
        if (eof && currentIsRunning() && m_next == 0) {
            reachedEnd();
            return;
        }
        break;
    }
    default:
        return;
    }
    updateStatus();
}

void MpvAudioPlayer::onCommandReply(quint64 reply, int error, const void *result) {
    if (const auto load = m_loadReplies.constFind(reply); load != m_loadReplies.constEnd()) {
        const ItemId item = *load;
        m_loadReplies.erase(load);
        if (item != m_current && item != m_next) return;
        const auto *node = static_cast<const mpv_node *>(result);
        qint64 entry = 0;
        if (error >= 0 && node->format == MPV_FORMAT_NODE_MAP) {
            const mpv_node_list *map = node->u.list;
            for (int i = 0; i < map->num; ++i)
                if (std::strcmp(map->keys[i], "playlist_entry_id") == 0 &&
                    map->values[i].format == MPV_FORMAT_INT64)
                    entry = map->values[i].u.int64;
        }
        if (item == m_next) {
            if (entry == 0) m_next = 0; // nothing will follow
            m_nextEntry = entry;
            return;
        }
        if (entry == 0) {
            // Nothing will play; nothing will settle the seeks either.
            const QPointer<MpvAudioPlayer> self(this);
            settleSeeks([](const Seek &) { return true; });
            if (self) updateStatus();
            return;
        }
        m_currentEntry = entry;
        if (currentIsRunning()) {
            refreshTime();
            refreshDuration();
        }
        if (currentIsLoaded()) issueHeldSeek();
        updateStatus();
        return;
    }
    for (Seek &seek : m_seeks) {
        if (seek.reply != reply) continue;
        if (error < 0) {
            settleSeeks([reply](const Seek &s) { return s.reply == reply; });
            return;
        }
        seek.accepted = true;
    }
}

AudioPlayer::ItemId MpvAudioPlayer::replaceCurrentItem(const QUrl &url) {
    // Whatever still sounded of an item before a hand-over stops with the rest.
    m_heard.reset();
    m_switchTimer.stop();
    m_current = ++m_lastItem;
    m_currentEntry = 0;
    // mpv's replacing load empties its playlist, so what was handed over goes with it.
    m_next = 0;
    m_nextEntry = 0;
    m_handingOver = false;
    m_timePos = unknown;
    m_duration = unknown;
    m_endReported = false;
    // The interface lets a replaced item's seeks go unanswered.
    m_seeks.clear();
    if (engine()) {
        const QByteArray file = target(url);
        const quint64 reply = ++m_lastReply;
        const char *args[] = {"loadfile", file.constData(), "replace", nullptr};
        if (mpv().command_async(m_mpv, reply, args) >= 0) m_loadReplies.insert(reply, m_current);
    }
    updateStatus();
    return m_current;
}

QByteArray MpvAudioPlayer::target(const QUrl &url) const {
    return url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toEncoded();
}

AudioPlayer::ItemId MpvAudioPlayer::setNextItem(const std::optional<QUrl> &url) {
    // Clearing keeps the entry that plays; what was handed over before goes.
    if (engine()) {
        const char *clear[] = {"playlist-clear", nullptr};
        mpv().command_async(m_mpv, 0, clear);
    }
    m_next = 0;
    m_nextEntry = 0;
    if (!url || !m_mpv) return 0;
    m_next = ++m_lastItem;
    const QByteArray file = target(*url);
    const quint64 reply = ++m_lastReply;
    const char *args[] = {"loadfile", file.constData(), "append", nullptr};
    if (mpv().command_async(m_mpv, reply, args) >= 0)
        m_loadReplies.insert(reply, m_next);
    else
        m_next = 0;
    return m_next;
}

void MpvAudioPlayer::takeOver(qint64 entry) {
    // A song shorter than the buffer: the one before it is reported first.
    if (m_heard) {
        const QPointer<MpvAudioPlayer> self(this);
        announceSwitch();
        if (!self) return;
    }
    // mpv reports positions as heard, so what the last item had left to play when it was last
    // reported, less the time since, is what still sounds from the buffer.
    Heard last{m_current, 0, m_duration, m_playRequested};
    double left = 0;
    if (std::isfinite(m_duration) && std::isfinite(m_timePos) && m_timePosClock.isValid()) {
        last.time = m_timePos + (m_playRequested ? double(m_timePosClock.nsecsElapsed()) / 1e9 : 0);
        left = std::clamp(m_duration - last.time, 0.0, 2.0);
    }

    m_current = m_next;
    m_currentEntry = entry;
    m_next = 0;
    m_nextEntry = 0;
    m_handingOver = false;
    // The audio runs on from the buffer, so nothing is waited for.
    m_restarted = true;
    m_timePos = unknown;
    m_duration = unknown;
    m_endReported = false;
    m_seeks.clear();

    if (left < 0.005) {
        const QPointer<MpvAudioPlayer> self(this);
        Q_EMIT advancedToNext(m_current);
        if (self) updateStatus();
        return;
    }
    m_heard = last;
    m_heardClock.start();
    if (m_heard->running) m_switchTimer.start(int(std::lround(left * 1000)));
    updateStatus();
}

void MpvAudioPlayer::announceSwitch() {
    if (!m_heard) return;
    m_heard.reset();
    m_switchTimer.stop();
    const QPointer<MpvAudioPlayer> self(this);
    Q_EMIT advancedToNext(m_current);
    if (self) updateStatus();
}

double MpvAudioPlayer::currentTime() const {
    if (!m_heard) return m_timePos;
    const double since = m_heard->running ? double(m_heardClock.nsecsElapsed()) / 1e9 : 0;
    return std::min(m_heard->time + since, m_heard->duration);
}

void MpvAudioPlayer::play() {
    if (m_heard && !m_heard->running) {
        // The buffered end of the last item resumes first.
        m_heard->running = true;
        m_heardClock.start();
        m_switchTimer.start(int(std::lround(std::max(m_heard->duration - m_heard->time, 0.0) * 1000)));
    }
    m_playRequested = true;
    sendPause(false);
    updateStatus();
}

void MpvAudioPlayer::pause() {
    if (m_heard && m_heard->running) {
        m_heard->time = currentTime();
        m_heard->running = false;
        m_switchTimer.stop();
    }
    m_playRequested = false;
    sendPause(true);
    updateStatus();
}

void MpvAudioPlayer::seek(double seconds, std::function<void()> completion) {
    // A seek is into what mpv plays now: the switch is reported first.
    if (m_heard) {
        const QPointer<MpvAudioPlayer> self(this);
        announceSwitch();
        if (!self) return;
    }
    if (!engine() || m_current == 0) {
        if (completion) QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
        return;
    }
    const double target = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    m_seeks.push_back({0, false, std::move(completion)});
    m_endReported = false;
    // mpv cannot seek an item that has not loaded yet: the latest target waits for it.
    if (currentIsLoaded())
        issueSeek(target);
    else
        m_heldSeek = target;
    updateStatus();
}

bool MpvAudioPlayer::currentIsRunning() const {
    return m_currentEntry != 0 && m_runningEntry == m_currentEntry;
}

bool MpvAudioPlayer::currentIsLoaded() const {
    return currentIsRunning() && m_loadedEntry == m_currentEntry;
}

void MpvAudioPlayer::sendPause(bool paused) {
    if (!engine()) return;
    int flag = paused ? 1 : 0;
    mpv().set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvAudioPlayer::setVolume(double level) {
    if (std::isnan(level)) return;
    m_volume = std::clamp(level, 0.0, 1.0);
    // An engine still starting takes the level once it is adopted: asking for it here would
    // wait for its start on this thread.
    if (m_adopted && m_mpv) sendVolume();
}

void MpvAudioPlayer::sendVolume() {
    // mpv's volume is a player-wide setting, so an item handed over plays at it too. Its scale
    // is already cubic (50 is an eighth of the amplitude, near what sounds like half as loud),
    // so the level maps straight onto 0…100; beyond 100 it would amplify, and clip.
    double value = m_volume * 100.0;
    mpv().set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvAudioPlayer::issueSeek(double seconds) {
    const quint64 reply = ++m_lastReply;
    const QByteArray target = QByteArray::number(seconds, 'f', 6);
    const char *args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    const bool sent = mpv().command_async(m_mpv, reply, args) >= 0;
    for (Seek &seek : m_seeks)
        if (seek.reply == 0) seek.reply = reply;
    if (!sent) settleSeeks([reply](const Seek &s) { return s.reply == reply; });
}

void MpvAudioPlayer::issueHeldSeek() {
    if (std::any_of(m_seeks.begin(), m_seeks.end(), [](const Seek &s) { return s.reply == 0; }))
        issueSeek(m_heldSeek);
}

bool MpvAudioPlayer::settleSeeks(const std::function<bool(const Seek &)> &which) {
    std::vector<std::function<void()>> done;
    for (auto it = m_seeks.begin(); it != m_seeks.end();) {
        if (which(*it)) {
            done.push_back(std::move(it->completion));
            it = m_seeks.erase(it);
        } else {
            ++it;
        }
    }
    const QPointer<MpvAudioPlayer> self(this);
    for (auto &completion : done) {
        if (!self) break;
        if (completion) completion();
    }
    return !done.empty();
}

void MpvAudioPlayer::refreshTime() {
    double value = 0;
    if (m_mpv && mpv().get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &value) >= 0) {
        m_timePos = value;
        m_timePosClock.start();
    }
}

void MpvAudioPlayer::refreshDuration() {
    double value = 0;
    if (m_mpv && mpv().get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &value) >= 0) m_duration = value;
}

void MpvAudioPlayer::reachedEnd() {
    if (m_endReported) return;
    // An item shorter than the buffer ends before its start was reported: in order, then.
    if (m_heard) {
        const QPointer<MpvAudioPlayer> self(this);
        announceSwitch();
        if (!self) return;
    }
    m_endReported = true;
    const ItemId item = m_current;
    // Like a player whose rate drops to zero at the end: paused, and the item stays in place.
    m_playRequested = false;
    sendPause(true);
    refreshTime();
    const QPointer<MpvAudioPlayer> self(this);
    updateStatus();
    if (self) Q_EMIT itemDidPlayToEnd(item);
}

void MpvAudioPlayer::updateStatus() {
    TimeControlStatus status = TimeControlStatus::WaitingToPlay;
    if (!m_playRequested)
        status = TimeControlStatus::Paused;
    else if (currentIsRunning() && m_restarted && m_seeks.empty() && !m_coreIdle && !m_pausedForCache &&
             !m_seeking && !m_eof)
        status = TimeControlStatus::Playing;
    if (status == m_status) return;
    const bool wasPlaying = m_status == TimeControlStatus::Playing;
    const bool playing = status == TimeControlStatus::Playing;
    m_status = status;
    if (playing)
        m_ticker.start();
    else
        m_ticker.stop();
    const QPointer<MpvAudioPlayer> self(this);
    Q_EMIT timeControlStatusChanged(status);
    if (self && wasPlaying != playing) Q_EMIT periodicTime(currentTime());
}
