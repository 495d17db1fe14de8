/*
 * Keeps the player's state in plain fields that the test moves on by hand. Items are known by ids
 * from one rising counter, where 0 means none. Queue changes go through setNextItem() and take
 * effect in playToEnd(), while seeks wait in m_seeks for completeSeek().
 */
#include "fakeaudioplayer.h"

namespace fakes {

AudioPlayer::ItemId FakeAudioPlayer::replaceCurrentItem(const QUrl &url) {
    m_calls.append(QStringLiteral("replace ") + url.toString());
    m_item = ++m_lastItem;
    m_url = url;
    m_next = 0;
    m_nextUrl.clear();
    m_time = 0;
    m_duration = std::numeric_limits<double>::quiet_NaN();
    // A replaced item's seek never completes.
    m_seeks.clear();
    return m_item;
}

AudioPlayer::ItemId FakeAudioPlayer::setNextItem(const std::optional<QUrl> &url) {
    ++m_nextChanges;
    // After a first replace returns 1, queuing gives 2, and playToEnd() makes 2 the current item.
    m_next = url ? ++m_lastItem : 0;
    m_nextUrl = url.value_or(QUrl());
    return m_next;
}

void FakeAudioPlayer::playToEnd() {
    if (m_next == 0) {
        endItem();
        return;
    }
    m_item = m_next;
    m_url = m_nextUrl;
    m_next = 0;
    m_nextUrl.clear();
    m_time = 0;
    m_duration = std::numeric_limits<double>::quiet_NaN();
    m_seeks.clear();
    // Emitted last, so a listener already sees the new item and may queue another.
    Q_EMIT advancedToNext(m_item);
}

void FakeAudioPlayer::seek(double seconds, std::function<void()> completion) {
    m_calls.append(QStringLiteral("seek ") + QString::number(seconds));
    m_seeks.append({seconds, std::move(completion)});
}

void FakeAudioPlayer::setStatus(TimeControlStatus status) {
    if (m_status == status) return;
    m_status = status;
    Q_EMIT timeControlStatusChanged(status);
}

void FakeAudioPlayer::tick(double seconds) {
    m_time = seconds;
    Q_EMIT periodicTime(seconds);
}

void FakeAudioPlayer::completeSeek() {
    if (m_seeks.isEmpty()) return;
    // Taken off the list before its completion runs, because that may seek again or replace the
    // item.
    const PendingSeek seek = m_seeks.takeFirst();
    m_time = seek.target;
    if (seek.completion) seek.completion();
}

void FakeAudioPlayer::endItem(ItemId item) {
    Q_EMIT itemDidPlayToEnd(item);
}

} // namespace fakes
