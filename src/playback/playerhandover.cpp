#include "store/appstore.h"
#include "playback/offlinerule.h"
#include "playback/player.h"

// Gapless transitions: the song that will follow is handed to the audio player while the
// current one still plays, so the audio runs from one into the other without a gap. The queue
// rules still decide which song that is; every change to the queue or its modes hands over
// again, and the player's own state moves on only when the audio player reports the switch.

std::optional<Player::HandOver> Player::upcoming() const {
    if (!m_store || !m_current || m_item == 0 || m_queue.isEmpty()) return std::nullopt;
    // Held at the end of this song: nothing may follow it, not even for a moment.
    if (m_holdAtEnd) return std::nullopt;
    HandOver ahead;
    qint64 id = 0;
    if (m_repeatMode == QLatin1String("one")) {
        id = m_current->id();
        ahead.index = m_qIndex;
        ahead.repeatOne = true;
    } else {
        int t = m_qIndex + 1;
        if (t >= m_queue.size()) {
            if (m_repeatMode == QLatin1String("all")) {
                t = 0;
            } else if (m_autoplay && m_autoplayDraw) {
                // The extension drawn ahead; with every pick queued already, the queue starts over.
                ahead.appended = *m_autoplayDraw;
                if (!ahead.appended.isEmpty())
                    t = int(m_queue.size());
                else
                    t = 0;
            } else {
                // The end of the queue pauses: nothing follows.
                return std::nullopt;
            }
        }
        id = ahead.appended.isEmpty() ? m_queue.at(t) : ahead.appended.first();
        ahead.index = t;
    }
    const Song *song = m_store->byId().find(id);
    // The end of the song takes the usual step, which skips it (offline: a song that would
    // stream is passed over there too).
    if (!song || playback::passedOver(m_store, id)) return std::nullopt;
    std::optional<QUrl> url = m_store->localFileURL(*song);
    if (!url) url = m_store->api().audioURL(*song);
    if (!url) return std::nullopt;
    ahead.song = *song;
    ahead.url = *url;
    return ahead;
}

void Player::refreshHandOver() {
    // The end of the queue under autoplay: the extension is drawn now, as the end would draw it.
    if (m_autoplay && !m_autoplayDraw && m_store && m_repeatMode != QLatin1String("all") &&
        m_repeatMode != QLatin1String("one") && m_qIndex + 1 >= m_queue.size() && !m_queue.isEmpty()) {
        QList<Song> playable = m_store->playableSongs();
        if (!playable.isEmpty()) m_autoplayDraw = drawAutoplay(std::move(playable));
    }
    std::optional<HandOver> want = upcoming();
    if (!want) {
        if (m_handOver) m_av.setNextItem(std::nullopt);
        m_handOver.reset();
        return;
    }
    if (m_handOver && m_handOver->url == want->url && m_handOver->item == m_av.nextItem()) {
        // The same file follows; only the entry it stands for may have moved.
        want->item = m_handOver->item;
    } else {
        want->item = m_av.setNextItem(want->url);
    }
    m_handOver = std::move(want);
}

void Player::onAdvanced(AudioPlayer::ItemId item) {
    // The queue may have changed while the switch happened, before the hand-over caught up.
    const std::optional<HandOver> want = upcoming();
    const bool agreed = m_handOver && item != 0 && item == m_handOver->item && item == m_av.currentItem() &&
                        want && want->song.id() == m_handOver->song.id() && want->url == m_handOver->url &&
                        want->repeatOne == m_handOver->repeatOne && want->appended == m_handOver->appended;
    m_handOver.reset();
    if (!agreed) {
        // Not the song the queue now calls for: that one is loaded instead, at once.
        m_item = m_av.currentItem();
        if (want) {
            // A drawn extension joins the queue before its first pick is pointed at, so the
            // index never runs past the list.
            if (!want->appended.isEmpty()) {
                setQueue(m_queue + want->appended);
                setQueueSource(m_queueSource + want->appended);
                setCtxLabel(QStringLiteral("autoplay"));
            }
            setQIndex(want->index);
            loadTrack(want->song.id(), true);
            return;
        }
        // Nothing follows ahead of time: the end of the queue or its automatic extension. Where
        // the usual step loads nothing, the song that ended is put back paused at its start.
        next(true);
        if (m_current && m_item == item) {
            loadTrack(m_current->id(), false);
            if (m_av.timeControlStatus() == AudioPlayer::TimeControlStatus::Paused) setState(State::Paused);
        }
        return;
    }
    const HandOver coming = *want;
    m_item = item;

    // Whatever seek the last item had in flight is over with it.
    ++m_seekGen;
    m_seekGuard.reset();
    setIsSeeking(false);

    if (coming.repeatOne) {
        // As the seek back to the start did: the same load heard again, neither counted nor
        // scrobbled twice.
        setCurrentTime(0);
        setClockStamp(m_clock.now());
        refreshNowPlayingProgress();
        schedulePresence(false);
        scheduleHandOver();
        return;
    }

    if (!coming.appended.isEmpty()) {
        setQueue(m_queue + coming.appended);
        setQueueSource(m_queueSource + coming.appended);
        setCtxLabel(QStringLiteral("autoplay"));
    }
    setQIndex(coming.index);
    setCurrent(coming.song);
    m_counted = false;
    setCurrentTime(0);
    setDuration(double(coming.song.dur()));
    switch (m_av.timeControlStatus()) {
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
    afterLoad(coming.song);
    // A switch without a pause reports no status change, which is what announces a song.
    if (m_av.timeControlStatus() == AudioPlayer::TimeControlStatus::Playing) announceNowPlaying();
}
