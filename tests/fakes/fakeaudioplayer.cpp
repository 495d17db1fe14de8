#include "fakeaudioplayer.h"

namespace fakes {

AudioPlayer::ItemId FakeAudioPlayer::replaceCurrentItem(const QUrl &url) {
    m_calls.append(QStringLiteral("replace ") + url.toString());
    m_item = ++m_lastItem;
    m_url = url;
    m_time = 0;
    m_duration = std::numeric_limits<double>::quiet_NaN();
    // A replaced item's seek never completes.
    m_seeks.clear();
    return m_item;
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
    const PendingSeek seek = m_seeks.takeFirst();
    m_time = seek.target;
    if (seek.completion) seek.completion();
}

void FakeAudioPlayer::endItem(ItemId item) {
    Q_EMIT itemDidPlayToEnd(item);
}

} // namespace fakes
