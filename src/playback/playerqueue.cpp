/*
 * Decides what plays and in which order, working on two lists: m_queue, the order in use, and
 * m_queueSource, the order without shuffle, which setShuffle goes back to. m_qIndex marks the
 * current entry of m_queue. A step through the queue picks a target, walks past entries that
 * playback::passedOver rejects, sets the index and then calls loadTrack, in that order. Edits
 * build a changed copy of the list and set it with an index that still fits the song playing.
 * savedQueue and restoreQueue carry the whole state from one run to the next.
 */
#include "store/appstore.h"
#include "playback/offlinerule.h"
#include "playback/player.h"

#include <algorithm>

namespace {

bool validIndex(int index, qsizetype count) {
    return index >= 0 && index < count;
}

} // namespace

// The bound i + 1 is exclusive, so an entry can also stay where it is. Lists of none or one skip
// the loop.
template <typename T> void Player::shuffleInPlace(QList<T> &list) {
    // Fisher-Yates.
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, qsizetype(m_random.bounded(quint64(i) + 1)));
}

// The result has keep at index 0 and nowhere else, so callers pair it with index 0. Around 5, the
// list 5, 7, 9 becomes 5 followed by 7 and 9 in either order.
QList<qint64> Player::shuffledAround(qint64 keep, const QList<qint64> &list) {
    QList<qint64> rest;
    rest.reserve(list.size());
    for (qint64 id : list)
        if (id != keep) rest.append(id);
    shuffleInPlace(rest);
    rest.prepend(keep);
    return rest;
}

// Takes its own copy because it shuffles it. The first autoplayPicks songs of the shuffled copy
// are looked at, and one already queued is left out without a replacement, so the result can be
// shorter than that or empty. Callers take an empty result as a reason to start the queue over.
QList<qint64> Player::drawAutoplay(QList<Song> playable) {
    shuffleInPlace(playable);
    QList<qint64> picks;
    for (qsizetype i = 0; i < std::min<qsizetype>(playable.size(), autoplayPicks); ++i) {
        const qint64 id = playable.at(i).id();
        if (!m_queue.contains(id)) picks.append(id);
    }
    return picks;
}

void Player::play(const QList<Song> &items, int index, const QString &label) {
    QList<qint64> ids;
    ids.reserve(items.size());
    for (const Song &song : items)
        ids.append(song.id());
    play(ids, index, label);
}

// A bad index, which includes any index into an empty list, changes nothing. Otherwise the source
// keeps the order given, even under shuffle: for ids 4, 8, 6 and index 2, song 6 plays at index 0
// with 4 and 8 behind it, while the source stays 4, 8, 6.
void Player::play(const QList<qint64> &ids, int index, const QString &label) {
    if (!validIndex(index, ids.size())) return;
    setCtxLabel(label);
    setQueueSource(ids);
    // A new queue has no line of waiting songs yet; -1 makes queueInLine start one right after the
    // current song.
    setQAt(-1);

    const qint64 c = ids.at(index);
    if (m_shuffle)
        setQueueState(shuffledAround(c, ids), 0);
    else
        setQueueState(ids, index);
    loadTrack(c, true);
}

// The flag changes even when there is no current entry to arrange the queue around. Both
// directions rebuild the queue from the source and look for the current song by id, without
// loading it again; max turns the -1 of an id the source lacks into index 0.
void Player::setShuffle(bool on) {
    setShuffleFlag(on);
    if (!validIndex(m_qIndex, m_queue.size())) return;
    const qint64 c = m_queue.at(m_qIndex);
    if (on)
        setQueueState(shuffledAround(c, m_queueSource), 0);
    else
        setQueueState(m_queueSource, int(std::max<qsizetype>(m_queueSource.indexOf(c), 0)));
}

// trackEnded tells a song that ran out from a skip by hand. The hold, repeat one and the pause at
// the end of the queue apply to the former; a skip moves on regardless, and past the end it goes
// to autoplay or wraps to the start.
void Player::next(bool trackEnded) {
    if (m_queue.isEmpty()) return;
    if (trackEnded && m_holdAtEnd) {
        holdAfterEnd();
        return;
    }
    if (trackEnded && m_repeatMode == QLatin1String("one")) {
        seek(0);
        m_av.play();
        return;
    }

    int t = m_qIndex + 1;
    while (t < m_queue.size() && playback::passedOver(m_store, m_queue.at(t)))
        ++t;
    if (t >= m_queue.size()) {
        QList<Song> playable;
        if (m_repeatMode != QLatin1String("all") && m_autoplay && m_store)
            playable = m_store->playableSongs();

        if (m_repeatMode == QLatin1String("all")) {
            // The search stops at the current index at the latest. With four entries, index 3 and
            // the other three passed over, t runs 0, 1, 2, 3 and the current song is loaded again.
            t = 0;
            while (t < m_qIndex && playback::passedOver(m_store, m_queue.at(t)))
                ++t;
        } else if (!playable.isEmpty()) {
            const QList<qint64> picks = drawAutoplay(std::move(playable));
            if (picks.isEmpty()) {
                t = 0;
            } else {
                // t still holds the old queue length, which becomes the index of the first pick:
                // with three entries t is 3, and the picks take places 3 onwards.
                setQueue(m_queue + picks);
                setQueueSource(m_queueSource + picks);
                setCtxLabel(QStringLiteral("autoplay"));
            }
        } else if (trackEnded) {
            m_av.pause();
            seek(0);
            return;
        } else {
            t = 0;
        }
    }
    // Nothing on this computer follows: the end of the queue, as it is without autoplay.
    if (t != m_qIndex && playback::passedOver(m_store, m_queue.at(t))) {
        // A song that ended has to be stopped and rewound here; after a skip by hand the current
        // song is left as it is.
        if (trackEnded) {
            m_av.pause();
            seek(0);
        }
        return;
    }
    setQIndex(t);
    loadTrack(m_queue.at(t), true);
}

// upcoming() hands over nothing while the hold is on, so a change has to schedule a new hand-over.
// SleepTimer::update sets the hold again at each position change, and the early return keeps those
// repeats from scheduling anything.
void Player::setHoldAtEnd(bool hold) {
    if (m_holdAtEnd == hold) return;
    m_holdAtEnd = hold;
    scheduleHandOver();
}

// Stops at the end of a song but leaves the next playable entry loaded and paused, so a later play
// goes on from there. Under repeat one, or with nothing left to play, the same song returns to its
// start; repeat all does not wrap here. The signal comes last because the sleep timer answers it
// by releasing the hold, which should find the queue already moved.
void Player::holdAfterEnd() {
    m_av.pause();
    int t = m_qIndex + 1;
    while (t < m_queue.size() && playback::passedOver(m_store, m_queue.at(t)))
        ++t;
    if (m_repeatMode != QLatin1String("one") && t < m_queue.size()) {
        setQIndex(t);
        loadTrack(m_queue.at(t), false);
        // The audio player was paused before the load and reports no change of its own.
        if (hasItem() && m_av.timeControlStatus() == AudioPlayer::TimeControlStatus::Paused)
            setState(State::Paused);
    } else {
        seek(0);
    }
    Q_EMIT heldAtEnd();
}

// Past previousRestartsAfter seconds the song restarts instead of stepping back. The second half
// of the range check keeps at(t) inside the list.
void Player::previous() {
    int t = m_qIndex > 0 && m_qIndex - 1 < m_queue.size() ? m_qIndex - 1 : -1;
    while (t >= 0 && playback::passedOver(m_store, m_queue.at(t)))
        --t;
    if (m_currentTime > previousRestartsAfter) {
        seek(0);
    } else if (t >= 0) {
        setQIndex(t);
        loadTrack(m_queue.at(m_qIndex), true);
    } else {
        // No wrap to the last entry, whatever the repeat mode.
        seek(0);
    }
}

// Goes back whatever the position in the song, unlike previous(), and does nothing when no earlier
// entry can play.
void Player::stepBack() {
    if (m_qIndex <= 0 || m_qIndex - 1 >= m_queue.size()) return;
    int t = m_qIndex - 1;
    while (t >= 0 && playback::passedOver(m_store, m_queue.at(t)))
        --t;
    if (t < 0) return;
    setQIndex(t);
    loadTrack(m_queue.at(m_qIndex), true);
}

void Player::jumpTo(int index) {
    if (!validIndex(index, m_queue.size())) return;
    // The current entry is exempt, so choosing it again reloads it even when it would be passed
    // over.
    if (index != m_qIndex && playback::passedOver(m_store, m_queue.at(index))) {
        m_store->showToast(QStringLiteral("not on this computer"), QStringLiteral("err"));
        return;
    }
    setQIndex(index);
    loadTrack(m_queue.at(index), true);
}

// Puts another song id in the place of the current entry, in both lists, and carries on from
// position. An unchanged or unknown id does nothing.
void Player::switchVersion(qint64 id, double position) {
    if (!m_store || !m_current || !validIndex(m_qIndex, m_queue.size()) || m_current->id() == id) return;
    if (!m_store->byId().contains(id)) return;
    if (playback::passedOver(m_store, id)) {
        m_store->showToast(QStringLiteral("not on this computer"), QStringLiteral("err"));
        return;
    }
    const qint64 old = m_queue.at(m_qIndex);
    // Read before loadTrack, which may change the state; a paused song stays paused after the
    // switch.
    const bool wasPlaying = m_state == State::Playing || m_state == State::Loading;
    QList<qint64> source = m_queueSource;
    // Without shuffle the two lists normally line up, so the same index picks the right one of
    // several equal ids: in 3, 7, 3 at index 2 the last 3 is replaced. Otherwise the first match
    // is taken.
    const qsizetype inSource = !m_shuffle && source.value(m_qIndex) == old ? m_qIndex : source.indexOf(old);
    if (inSource >= 0) source[inSource] = id;
    setQueueSource(source);
    QList<qint64> queue = m_queue;
    queue[m_qIndex] = id;
    setQueueState(queue, m_qIndex);

    loadTrack(id, wasPlaying);
    if (!m_current || m_current->id() != id || !hasItem()) return;
    if (position > 0) {
        // A switch is not a play: the new version is counted once heard from here.
        m_countFrom = position;
        seek(position);
    }
}

// The current entry cannot be removed. Taking out an earlier one shifts the index: at index 3,
// removing entry 1 makes it 2.
void Player::removeFromQueue(int index) {
    if (!validIndex(index, m_queue.size()) || index == m_qIndex) return;
    QList<qint64> queue = m_queue;
    queue.removeAt(index);
    setQueueState(queue, index < m_qIndex ? m_qIndex - 1 : m_qIndex);
}

// destination is a gap in the list as it was before the move, from 0 to count. Moving entries 0
// and 1 of A B C D E to gap 4 leaves C D E; both sat before the gap, so they go in at 4 - 2 = 2,
// giving C D A B E. Offsets out of range or repeated are dropped, and moved entries keep their
// queue order.
void Player::moveInQueue(const QList<int> &offsets, int destination) {
    const qsizetype count = m_queue.size();
    QList<int> from;
    for (int offset : offsets)
        if (validIndex(offset, count) && !from.contains(offset)) from.append(offset);
    if (from.isEmpty()) return;
    std::sort(from.begin(), from.end());
    destination = int(std::clamp<qsizetype>(destination, 0, count));

    const std::optional<qint64> c =
        validIndex(m_qIndex, count) ? std::optional<qint64>(m_queue.at(m_qIndex)) : std::nullopt;

    QList<qint64> moved, kept;
    int before = 0; // moved entries that sat ahead of the destination
    for (qsizetype i = 0; i < count; ++i) {
        if (from.contains(int(i))) {
            moved.append(m_queue.at(i));
            if (i < destination) ++before;
        } else {
            kept.append(m_queue.at(i));
        }
    }
    QList<qint64> queue = kept;
    for (qsizetype i = 0; i < moved.size(); ++i)
        queue.insert(destination - before + i, moved.at(i));

    setQueueState(queue, c ? int(queue.indexOf(*c)) : m_qIndex);
}

// With no current entry the song becomes the whole queue and starts at once; addToQueue and
// queueInLine rely on this too. Otherwise it goes right after the current entry, and to the end of
// the source.
void Player::playNext(qint64 id) {
    if (m_qIndex < 0) {
        setQueueState({id}, 0);
        setQueueSource({id});
        loadTrack(id, true);
        return;
    }
    QList<qint64> queue = m_queue;
    queue.insert(std::min<qsizetype>(m_qIndex + 1, queue.size()), id);
    setQueue(queue);
    setQueueSource(m_queueSource + QList<qint64>{id});
    if (m_store) m_store->showToast(QStringLiteral("playing next"), QString());
}

void Player::addToQueue(qint64 id) {
    if (m_qIndex < 0) {
        playNext(id);
        return;
    }
    setQueue(m_queue + QList<qint64>{id});
    setQueueSource(m_queueSource + QList<qint64>{id});
    if (m_store) m_store->showToast(QStringLiteral("added to queue"), QString());
}

void Player::queueInLine(qint64 id) {
    if (m_qIndex < 0) {
        playNext(id);
        return;
    }
    // m_qAt is the place behind the last song put in line, so several calls play in call order. At
    // index 2 with m_qAt -1, the first song goes to 3 and the next to 4. Once the index reaches
    // m_qAt, or the queue has become shorter than it, the line starts afresh after the current
    // song.
    int p = m_qAt;
    if (m_qIndex >= p || p > m_queue.size()) p = m_qIndex + 1;
    QList<qint64> queue = m_queue;
    queue.insert(std::min<qsizetype>(p, queue.size()), id);
    setQueue(queue);
    setQueueSource(m_queueSource + QList<qint64>{id});
    setQAt(p + 1);
    if (m_store) m_store->showToast(QStringLiteral("added to queue"), QString());
}

void Player::cycleRepeat() {
    if (m_repeatMode == QLatin1String("off"))
        setRepeatMode(QStringLiteral("all"));
    else if (m_repeatMode == QLatin1String("all"))
        setRepeatMode(QStringLiteral("one"));
    else
        setRepeatMode(QStringLiteral("off"));
}

// The neighbours are where previous and next go: offline, past what is not on this computer.
std::optional<Song> Player::prevSong() const {
    if (m_qIndex <= 0 || m_qIndex - 1 >= m_queue.size() || !m_store) return std::nullopt;
    int t = m_qIndex - 1;
    while (t >= 0 && playback::passedOver(m_store, m_queue.at(t)))
        --t;
    if (t < 0) return std::nullopt;
    const Song *song = m_store->byId().find(m_queue.at(t));
    return song ? std::optional<Song>(*song) : std::nullopt;
}

std::optional<Song> Player::nextSong() const {
    if (!m_store) return std::nullopt;
    const auto onHand = [this](int t) { return !playback::passedOver(m_store, m_queue.at(t)); };
    // Without a current entry the search starts at the end, so a song is found only through the
    // repeat-all wrap, which then covers the whole queue.
    int t = m_qIndex >= 0 ? m_qIndex + 1 : int(m_queue.size());
    while (t < m_queue.size() && !onHand(t))
        ++t;
    if (t >= m_queue.size()) {
        if (m_repeatMode != QLatin1String("all") || m_queue.size() < 2) return std::nullopt;
        // The wrap stops short of the current entry, so a song is not named as its own neighbour.
        const int end = m_qIndex >= 0 ? m_qIndex : int(m_queue.size());
        t = 0;
        while (t < end && !onHand(t))
            ++t;
        if (t >= end) return std::nullopt;
    }
    const Song *song = m_store->byId().find(m_queue.at(t));
    return song ? std::optional<Song>(*song) : std::nullopt;
}

QVariantList Player::queueList() const {
    QVariantList list;
    list.reserve(m_queue.size());
    for (qint64 id : m_queue)
        list.append(id);
    return list;
}

QVariantList Player::queueSourceList() const {
    QVariantList list;
    list.reserve(m_queueSource.size());
    for (qint64 id : m_queueSource)
        list.append(id);
    return list;
}

SavedQueue Player::savedQueue() const {
    SavedQueue saved;
    saved.queue = m_queue;
    saved.source = m_queueSource;
    saved.qIndex = m_qIndex;
    saved.qAt = m_qAt;
    saved.ctxLabel = m_ctxLabel;
    saved.shuffle = m_shuffle;
    saved.repeatMode = m_repeatMode;
    // A seek in flight already shows its target, which is where the user wants to be.
    saved.position = m_isSeeking || !hasItem() ? m_currentTime : livePosition();
    saved.scrobbled = m_scrob && m_scrob->done && m_current && m_scrob->id == m_current->id();
    return saved;
}

// Runs only while there is no current entry, so a queue started earlier in this run is not
// replaced.
void Player::restoreQueue(const SavedQueue &saved) {
    if (!m_store || m_qIndex >= 0) return;
    const SavedQueue fitted = fitToCatalog(saved, m_store->byId());
    if (fitted.isEmpty()) return;
    // The saved queue is already in its shuffled order; setShuffle would draw a new one, so just
    // the flag is set.
    setShuffleFlag(fitted.shuffle);
    setRepeatMode(fitted.repeatMode);
    setCtxLabel(fitted.ctxLabel);
    setQueueSource(fitted.source);
    setQAt(fitted.qAt);
    setQueueState(fitted.queue, fitted.qIndex);

    const qint64 id = fitted.queue.at(fitted.qIndex);
    loadTrack(id, false);
    if (!m_current || m_current->id() != id || !hasItem()) return;
    // Nothing starts until the user says so, and a paused audio player reports no change.
    if (m_av.timeControlStatus() == AudioPlayer::TimeControlStatus::Paused) setState(State::Paused);
    // The run that played past that point has counted the play already.
    if (fitted.position > countAfterSeconds) m_counted = true;
    // and a long song heard past its scrobble point has been scrobbled: not again after a restart.
    if (fitted.scrobbled && m_scrob && m_scrob->id == id) m_scrob->done = true;
    if (fitted.position > 0) seek(fitted.position);
}
